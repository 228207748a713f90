/*
 * Tests for the editor's small widgets, driven by direct calls rather than real input. Drag tests
 * build mouse events by hand, and every event claims the press was at y 20, so each drag's
 * distance is its point's offset from 20. StretchBox records every onChange and onCommit so a test
 * can count what was reported. Paint tests snapshot one component and read single pixels at known
 * positions.
 */
#include "editor/ConfirmOverlay.h"
#include "core/Palette.h"
#include "editor/IconButton.h"
#include "editor/LNF.h"
#include "editor/NumberDragBox.h"
#include "editor/ProgressRing.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// Every event is at x 40 with a single click, and its press position is (40, 20) whatever y is.
juce::MouseEvent mouseAt (juce::Component& c, float y)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), { 40.0f, y }, {}, juce::MouseInputSource::defaultPressure,
             0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, { 40.0f, 20.0f }, now, 1, false };
}

/** A stretch box as the editor sets it up, recording what it reports. */
struct StretchBox : NumberDragBox
{
    StretchBox()
    {
        setSize (88, 42);
        minValue = 0.5;
        maxValue = 2.0;
        value = 1.0;
        // Each report is pushed in order, so a test can tell a value change from a commit and
        // count both.
        onChange = [this] (double v) { changes.push_back (v); };
        onCommit = [this] (double v) { commits.push_back (v); };
    }

    /** Presses at y 20, drags through `path` and releases. */
    void drag (std::initializer_list<float> path)
    {
        mouseDown (mouseAt (*this, 20.0f));
        for (auto y : path)
            mouseDrag (mouseAt (*this, y));
        // The release is at the last point of the path, or at the press point when the path is
        // empty.
        mouseUp (mouseAt (*this, path.size() > 0 ? *(path.end() - 1) : 20.0f));
    }

    std::vector<double> changes, commits;
};

/** The colour of one pixel of `c` painted on its own. */
juce::Colour pixel (juce::Component& c, int x, int y)
{
    // Snapshots the component's whole local bounds, so x and y are in its own coordinates.
    return c.createComponentSnapshot (c.getLocalBounds(), false).getPixelAt (x, y);
}
} // namespace

TEST (NumberDragBoxDrag, MovesUnderTwoPixelsChangeNothing)
{
    StretchBox box;
    // The farthest point, 18.5, is 1.5 px from the press, so the drag never starts and nothing is
    // reported.
    box.drag ({ 21.0f, 18.5f, 21.9f });
    EXPECT_DOUBLE_EQ (box.value, 1.0);
    EXPECT_TRUE (box.changes.empty());
    EXPECT_TRUE (box.commits.empty());
}

TEST (NumberDragBoxDrag, OnceDraggingMovingBackNearTheStartKeepsDragging)
{
    StretchBox box;
    // Passing 10 (10 px up) starts the drag; coming back to 19, 1 px from the press, keeps it
    // going and gives 1.001, committed once on release.
    box.drag ({ 10.0f, 19.0f });
    EXPECT_TRUE (box.dragging);
    EXPECT_NEAR (box.value, 1.001, 1e-12);
    ASSERT_EQ (box.commits.size(), 1u);
    EXPECT_NEAR (box.commits[0], 1.001, 1e-12);
}

TEST (NumberDragBoxDrag, SnapsToStepsAndStaysInRange)
{
    struct Case { float toY; double expected; };

    // The expected values take each pixel up as +0.001: -17 is 37 px up, giving 1.037, and 57 is
    // 37 px down, giving 0.963; the far drags are clamped to 2.0 and 0.5.
    for (auto c : { Case { -17.0f, 1.037 }, Case { 57.0f, 0.963 }, Case { -2000.0f, 2.0 }, Case { 2000.0f, 0.5 } })
    {
        StretchBox box;
        box.drag ({ c.toY });
        EXPECT_NEAR (box.value, c.expected, 1e-12) << c.toY;
        // Dividing by the box's step, rounding and multiplying back must give the same value, so
        // every result lies on a step.
        EXPECT_NEAR (std::round (box.value / box.step) * box.step, box.value, 1e-12) << "on a step";
    }

    NumberDragBox shift; // the shift box: whole milliseconds, 1 per pixel
    shift.minValue = -9999.0;
    shift.maxValue = 9999.0;
    shift.step = 1.0;
    shift.perPixel = 0.5;
    shift.mouseDown (mouseAt (shift, 20.0f));
    // 5 px up at 0.5 per pixel is 2.5, which becomes 3; 5 px down from the press gives -2.5 and so
    // -3.
    shift.mouseDrag (mouseAt (shift, 15.0f)); // 2.5 rounds away from zero
    EXPECT_DOUBLE_EQ (shift.value, 3.0);
    shift.mouseDrag (mouseAt (shift, 25.0f));
    EXPECT_DOUBLE_EQ (shift.value, -3.0);
}

TEST (NumberDragBoxDrag, OnlyActualChangesAreReported)
{
    StretchBox box;
    box.value = 2.0;
    // Pulled upward from the maximum, the value is clamped to 2.0 again, so onChange never fires
    // while the release still commits once.
    box.drag ({ 10.0f, 5.0f });
    EXPECT_TRUE (box.changes.empty()) << "pinned at the maximum";
    EXPECT_EQ (box.commits.size(), 1u);
}

TEST (NumberDragBoxEditor, TypedValuesAreReadSnappedAndLimited)
{
    struct Case { const char* typed; double value; bool changed; };

    // "1.2346" snaps to 1.235, "abc" ends at the minimum 0.5, "9" is clamped to 2.0, and "1.000"
    // leaves the value as it was, so it reports no change.
    for (auto c : { Case { "1.2346", 1.235, true }, Case { "abc", 0.5, true }, Case { "9", 2.0, true },
                    Case { "1.000", 1.0, false } })
    {
        StretchBox box;
        box.mouseDoubleClick (mouseAt (box, 20.0f));
        auto* editor = box.getEditor();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getText(), "1.000");
        // The editor sits 3 px in from each side of the 88 px box (88 - 6 = 82 wide) and 22 px
        // tall from y 18, leaving 2 px below it.
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (3, 18, 82, 22));

        editor->setText (c.typed, false);
        editor->onReturnKey();

        EXPECT_EQ (box.getEditor(), nullptr);
        EXPECT_NEAR (box.value, c.value, 1e-12) << c.typed;
        EXPECT_EQ (box.changes.size(), c.changed ? 1u : 0u) << c.typed;
        // Return commits even when the value is unchanged, as the "1.000" case shows.
        ASSERT_EQ (box.commits.size(), 1u) << "accepting always commits";
        // Lets the message loop delete the closed editor before the box goes out of scope.
        ondtest::runMessageLoopUntil ([] { return false; }, 20); // the closed editor is deleted later
    }
}

TEST (NumberDragBoxEditor, EscapeLeavesTheValueAndCallsNothing)
{
    StretchBox box;
    box.mouseDoubleClick (mouseAt (box, 20.0f));
    box.getEditor()->setText ("1.5", false);
    // Escape closes the editor without reading its text, so neither callback runs.
    box.getEditor()->onEscapeKey();

    EXPECT_EQ (box.getEditor(), nullptr);
    EXPECT_DOUBLE_EQ (box.value, 1.0);
    EXPECT_TRUE (box.changes.empty());
    EXPECT_TRUE (box.commits.empty());
    ondtest::runMessageLoopUntil ([] { return false; }, 20);
}

TEST (NumberDragBoxEditor, LosingFocusCommitsAndASecondEditorReplacesTheFirst)
{
    StretchBox box;
    box.mouseDoubleClick (mouseAt (box, 20.0f));
    auto* first = box.getEditor();
    box.mouseDoubleClick (mouseAt (box, 20.0f));
    EXPECT_NE (box.getEditor(), first);
    // The second double-click leaves only one child editor, the new one.
    EXPECT_EQ (box.getNumChildComponents(), 1);

    box.getEditor()->setText ("0.75", false);
    // Losing focus reads and commits the text just as Return does.
    box.getEditor()->onFocusLost();
    EXPECT_DOUBLE_EQ (box.value, 0.75);
    EXPECT_EQ (box.commits.size(), 1u);
    ondtest::runMessageLoopUntil ([] { return false; }, 20);
}

TEST (ConfirmOverlayTest, RunsOnlyTheLatestAction)
{
    ConfirmOverlay overlay;
    overlay.setSize (1080, 700);
    int first = 0, second = 0;

    overlay.ask ("Clear this part?", [&] { ++first; }, "Clear");
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.confirmButton.getButtonText(), "Clear");

    overlay.ask ("Spend 50 credits?", [&] { ++second; }, "Upgrade");
    EXPECT_EQ (overlay.message, "Spend 50 credits?");
    // The second ask replaced both the message and the action, so only the second counter moves.
    overlay.confirmButton.onClick();

    EXPECT_EQ (first, 0);
    EXPECT_EQ (second, 1);
    EXPECT_FALSE (overlay.isVisible());

    overlay.ask ("Again?", [&] { ++first; }, "Continue");
    overlay.cancelButton.onClick();
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (first, 0) << "cancel runs nothing";
}

TEST (ConfirmOverlayTest, AnActionMayAskAgain)
{
    ConfirmOverlay overlay;
    overlay.setSize (600, 400);
    int done = 0;

    // The first action opens a second question from inside the confirm handler; the overlay must
    // stay visible for it instead of hiding after the action.
    overlay.ask ("First?", [&] { overlay.ask ("Second?", [&] { ++done; }, "Yes"); }, "Next");
    overlay.confirmButton.onClick();
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.message, "Second?");
    overlay.confirmButton.onClick();
    EXPECT_EQ (done, 1);
}

TEST (ConfirmOverlayTest, ButtonsSitCentredOnTheCard)
{
    struct Case { int w, h; juce::Rectangle<int> cancel, confirm; };

    // Buttons are 120 wide with a 12 px gap, centred on the width: 414 + 120 + 12 = 546 and 546 +
    // 120 = 666 around 540 for 1080, and 74 to 326 around 200 for 400; the top is half the height
    // plus 17 in both cases.
    for (auto c : { Case { 1080, 700, { 414, 367, 120, 36 }, { 546, 367, 120, 36 } },
                    Case { 400, 300, { 74, 167, 120, 36 }, { 206, 167, 120, 36 } } })
    {
        ConfirmOverlay overlay;
        overlay.setSize (c.w, c.h);
        EXPECT_EQ (overlay.cancelButton.getBounds(), c.cancel) << c.w;
        EXPECT_EQ (overlay.confirmButton.getBounds(), c.confirm) << c.w;
    }
}

TEST (IconButtonPaint, HaloOnlyAboveTheThreshold)
{
    IconButton button (IconButton::record, {});
    button.setSize (58, 44);
    // With the icon colour transparent, the centre pixel at (29, 22) shows the halo alone.
    button.colour = juce::Colours::transparentBlack; // leave only the halo

    button.glow = 0.001f;
    // A glow of 0.001 draws no halo at all, while full glow gives alpha 153 at the centre.
    EXPECT_EQ (pixel (button, 29, 22).getAlpha(), 0);

    button.glow = 1.0f;
    EXPECT_EQ (pixel (button, 29, 22).getAlpha(), 153);
}

TEST (IconButtonPaint, DisabledIconIsDimmedAndUnknownIconsDrawNothing)
{
    juce::Component parent;
    IconButton button (IconButton::stop, {});
    parent.addAndMakeVisible (button);
    button.setSize (40, 40);
    button.colour = juce::Colours::white;

    EXPECT_EQ (pixel (button, 20, 20).getAlpha(), 255);
    parent.setEnabled (false);
    // Disabling the parent is enough to dim the icon.
    EXPECT_EQ (pixel (button, 20, 20).getAlpha(), 0x66) << "a disabled parent dims the icon";

    parent.setEnabled (true);
    // Icon 11 draws nothing, so the centre pixel stays fully transparent.
    button.icon = 11;
    EXPECT_EQ (pixel (button, 20, 20).getAlpha(), 0);
}

TEST (ProgressRingPaint, ArcOnlyAboveTheThreshold)
{
    ProgressRing ring;
    ring.setSize (29, 29);
    ring.colour = juce::Colours::red;
    // The track is white, so a green of 255 means no red arc covers that pixel.
    const auto top = [&ring] { return pixel (ring, 17, 3); }; // on the track just right of twelve o'clock

    ring.progress = 0.003f;
    // A progress of 0.003 draws no arc, only the track.
    EXPECT_EQ (top().getGreen(), 255) << "only the white track";

    ring.progress = 1.0f;
    EXPECT_LT (top().getGreen(), 60);
    // (11, 3) lies just left of twelve o'clock and is covered only when the arc closes the full
    // circle.
    EXPECT_LT (pixel (ring, 11, 3).getGreen(), 60) << "a full circle";
    bool self = true, children = true;
    // The ring lets clicks through to what lies beneath it.
    ring.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
}

TEST (LookAndFeel, ColoursAndFontsOfThePlugIn)
{
    ond::LNF lnf;
    struct Case { int id; juce::Colour colour; };

    for (auto c : { Case { juce::TextButton::buttonColourId, ond::white (0x29) },
                    Case { juce::TextButton::textColourOffId, ond::text },
                    Case { juce::ComboBox::backgroundColourId, ond::white (0x24) },
                    Case { juce::ComboBox::outlineColourId, ond::white (0x33) },
                    Case { juce::PopupMenu::backgroundColourId, juce::Colour (0xE62F5666) },
                    Case { juce::PopupMenu::highlightedBackgroundColourId, ond::white (0x47) },
                    Case { juce::TextEditor::backgroundColourId, ond::white (0x1a) },
                    Case { juce::TextEditor::outlineColourId, ond::white (0x2e) },
                    Case { juce::TextEditor::focusedOutlineColourId, ond::accent },
                    Case { juce::Label::textColourId, ond::text },
                    Case { juce::ToggleButton::tickColourId, ond::accent } })
        EXPECT_EQ (lnf.findColour (c.id), c.colour) << std::hex << c.id;

    EXPECT_FLOAT_EQ (lnf.getPopupMenuFont().getHeight(), 14.0f * 1.3f);
    EXPECT_EQ (lnf.getPopupMenuBorderSize(), 6);
    // Font heights are 1.3 times the size asked for; a second argument of 1 makes the font bold.
    EXPECT_FLOAT_EQ (ond::font (33.0f, 1).getHeight(), 33.0f * 1.3f);
    EXPECT_TRUE (ond::font (33.0f, 1).isBold());
    EXPECT_FALSE (ond::font (13.0f).isBold());
}

TEST (LookAndFeel, PopupMenusHideTheHeaderBehindThem)
{
    // Drawn over white text, the menu's inside shows none of it.
    ond::LNF lnf;
    juce::Image image (juce::Image::ARGB, 200, 120, true);
    {
        juce::Graphics g (image);
        // White is painted first, so any of it left showing inside the menu would change the pixel
        // read below.
        g.fillAll (juce::Colours::white);
        lnf.drawPopupMenuBackground (g, 200, 120);
    }

    const auto inside = image.getPixelAt (100, 60);
    EXPECT_EQ (inside.getAlpha(), 255);
    // The inside must be fully opaque and equal to the background top colour overlaid with the
    // popup colour.
    EXPECT_EQ (inside, ond::bgTop.overlaidWith (lnf.findColour (juce::PopupMenu::backgroundColourId)));
}
