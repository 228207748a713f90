/*
 * Tests DragOutButton's drag gesture, first with synthetic mouse events and then, under Linux,
 * against a real XDND drop target running in a child process. CountingButton answers every file
 * request with an empty File and counts the requests. With that count the first two tests check
 * the five-pixel threshold, the repeated asking while no file is ready, and the asking that goes
 * on while the pointer is held still. The third test checks that a file that becomes ready part
 * way through the drag reaches the target as its URL, and that the drag fires no click.
 */
#include "editor/DragOutButton.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// Every event built here belongs to one single-click press whose mouse-down point is fixed at (40,
// 20), so the drag distance a test produces is `at` minus that point.
juce::MouseEvent pressMovedTo (juce::Component& c, juce::Point<float> at)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), at, {}, juce::MouseInputSource::defaultPressure,
             0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, { 40.0f, 20.0f }, now, 1, false };
}

struct CountingButton : DragOutButton
{
    CountingButton() : DragOutButton ("Drag into Track")
    {
        setSize (160, 40);
        // The empty File means the file is never ready, so this button counts requests but can
        // never start a real drag.
        getFileToDrag = [this] { ++asked; return juce::File(); };
    }

    // Presses at (40, 20), drags along the same row to each x in turn, and releases at the last x.
    void press (std::initializer_list<float> xs)
    {
        mouseDown (pressMovedTo (*this, { 40.0f, 20.0f }));
        for (auto x : xs)
            mouseDrag (pressMovedTo (*this, { x, 20.0f }));
        // An empty list releases where it pressed, which makes it a plain click with no moves.
        mouseUp (pressMovedTo (*this, { xs.size() > 0 ? *(xs.end() - 1) : 40.0f, 20.0f }));
    }

    int asked = 0;
};

TEST (DragOutButton, AMoveOfMoreThanFivePixelsAsksForTheFileOnEveryMove)
{
    CountingButton b;
    // These moves are 3 and 5 pixels from the press point, so a move of exactly 5 pixels must not
    // count as a drag.
    b.press ({ 43.0f, 45.0f });
    EXPECT_EQ (b.asked, 0) << "5 pixels are no drag";

    // 46 is 6 pixels out, so each of the three moves asks; the count is 3 because the first press
    // added nothing.
    b.press ({ 46.0f, 50.0f, 60.0f });
    EXPECT_EQ (b.asked, 3) << "no file yet: every further move asks again";
    EXPECT_FALSE (b.isDragging());
}

TEST (DragOutButton, HeldStillAfterADragItAsksAgainUntilReleased)
{
    // The render ahead is still running when the drag starts; the user holds the pointer still.
    CountingButton b;
    b.mouseDown (pressMovedTo (b, { 40.0f, 20.0f }));
    b.mouseDrag (pressMovedTo (b, { 60.0f, 20.0f }));
    EXPECT_EQ (b.asked, 1);
    // No mouse events arrive during this wait, so the count can only reach 4 if the button keeps
    // asking on its own while the message loop runs.
    EXPECT_TRUE (ondtest::runMessageLoopUntil ([&b] { return b.asked >= 4; }, 2000)) << "held, it keeps asking";

    b.mouseUp (pressMovedTo (b, { 60.0f, 20.0f }));
    const auto asked = b.asked;
    // 200 ms of message loop after the release must add no request.
    ondtest::runMessageLoopUntil ([] { return false; }, 200);
    EXPECT_EQ (b.asked, asked) << "released, it stops";
}

#if JUCE_LINUX
// Under X11: a real window with the button, and a separate XDND drop target that plays the user
// (press, drag onto it, release) and prints the text/uri-list it was offered.
TEST (DragOutButton, OffersTheFileToAnXdndDropTarget)
{
    const auto file = juce::File::createTempFile (".wav");
    file.replaceWithText ("RIFF");

    juce::Component window;
    DragOutButton button ("Drag into Track");
    window.addAndMakeVisible (button);
    button.setBounds (20, 20, 160, 40);
    int offers = 0, clicks = 0;
    button.onClick = [&] { ++clicks; };
    // The first two requests get an empty File and every later one gets the real file.
    button.getFileToDrag = [&] { return ++offers < 3 ? juce::File() : file; }; // ready on the third move
    window.setBounds (100, 100, 220, 80);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    ASSERT_TRUE (ondtest::runMessageLoopUntil ([&] { return window.isShowing(); }, 2000));
    // Gives the shown window a further 300 ms before the target program starts using screen
    // coordinates.
    ondtest::runMessageLoopUntil ([] { return false; }, 300);

    // A screen position, because the separate target process presses and drags in desktop
    // coordinates.
    const auto centre = button.getScreenBounds().getCentre();
    juce::ChildProcess target;
    ASSERT_TRUE (target.start (juce::StringArray { ONDALURE_XDND_TARGET, "700", "500", "200", "200",
                                                   juce::String (centre.x), juce::String (centre.y) }));
    // Allows up to 15 s for the target to press, drag, release and exit.
    ASSERT_TRUE (ondtest::runMessageLoopUntil ([&] { return ! target.isRunning(); }, 15000));

    const auto offered = target.readAllProcessOutput().trim();
    EXPECT_EQ (target.getExitCode(), 0u) << offered;
    // The target printed the offered text/uri-list, which must be the file's URL without
    // parameters.
    EXPECT_EQ (offered, juce::URL (file).toString (false));
    // At least three requests means the file was ready only from the third move on.
    EXPECT_GE (offers, 3);
    EXPECT_EQ (clicks, 0) << "a drag is no click";
    EXPECT_TRUE (file.existsAsFile());
    window.removeFromDesktop();
    file.deleteFile();
}
#endif
} // namespace
