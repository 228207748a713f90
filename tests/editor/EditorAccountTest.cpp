// The window's account surfaces: applying the published account, the website probe, the
// header menu and the about panel.

#include "ProcessorInternals.h"
#include "EditorFixture.h"

#include "LocalHttpServer.h"
#include "TestEnvironment.h"
#include "core/Palette.h"

using ondtest::EditorTest;

namespace
{
/** Whether `overlay` is in front of every other child of the window (the tooltip window aside). */
bool inFront (OndalureAudioProcessorEditor& editor, juce::Component& overlay)
{
    // A child with a higher index than the overlay sits in front of it; tooltip windows are the
    // only children allowed there.
    for (auto* child : editor.getChildren())
        if (child != &overlay && dynamic_cast<juce::TooltipWindow*> (child) == nullptr
            && editor.getIndexOfChildComponent (child) > editor.getIndexOfChildComponent (&overlay))
            return false;

    return true;
}

// Builds a signed-in account whose total credits are 30 above `availableCredits`, so a test can
// tell which of the two the header shows: 470 available gives 500 in total, and the header must
// read 470.
ond::AuthClient::State account (const char* tierLabel, int availableCredits, juce::StringArray families)
{
    ond::AuthClient::State state;
    state.email = "maria@example.test";
    state.tierLabel = tierLabel;
    state.credits = availableCredits + 30;
    state.availableCredits = availableCredits;
    state.instruments = families;
    return state;
}
} // namespace

TEST_F (EditorTest, SignedOutTheOverlayCoversTheWindowAndTheStatusAsksToSignIn)
{
    // The overlay is marked busy first, so the test can see the signed-out update clear that
    // state.
    editor->loginOverlay.setBusy (true);
    editor->updateAuthUI();

    EXPECT_FALSE (editor->signedIn);
    EXPECT_TRUE (editor->loginOverlay.isVisible());
    EXPECT_TRUE (inFront (*editor, editor->loginOverlay));
    EXPECT_FALSE (editor->loginOverlay.loginBusy);
    EXPECT_TRUE (editor->loginOverlay.signInButton.isEnabled());
    EXPECT_EQ (editor->loginOverlay.signInButton.getButtonText(), "Sign In");
    EXPECT_EQ (editor->statusLabel.getText(), "Sign in to use Ondalure");
    EXPECT_EQ (editor->statusLabel.findColour (juce::Label::textColourId), ond::textDim);

    // Signed out, no instrument can be picked.
    for (auto* toggle : editor->instrumentToggles)
        EXPECT_FALSE (toggle->isEnabled());
}

TEST_F (EditorTest, SignedInTheHeaderShowsTierAndAvailableCredits)
{
    const auto state = account ("Pro", 470, { "Guitar", "Drums" });
    processor.publishAuth (true, &state);
    // The allowed families are set both in the published state and on the link's account.
    link->account.instruments = state.instruments;
    // Index 2 is a Piano family, which this plan does not include.
    editor->instrumentToggles[2]->setToggleState (true, juce::dontSendNotification); // Piano, not in the plan

    editor->updateAuthUI();

    EXPECT_TRUE (editor->signedIn);
    EXPECT_FALSE (editor->loginOverlay.isVisible());
    EXPECT_EQ (editor->statusLabel.getText(), juce::String (juce::CharPointer_UTF8 ("Pro \xc2\xb7 470 credits")));
    EXPECT_EQ (editor->statusLabel.findColour (juce::Label::textColourId), ond::accent);

    // The allowed families are Guitar and Drums, and indices 0 and 1 map to Guitar and 4 to Drums,
    // so only those three toggles stay enabled.
    const bool enabled[] = { true, true, false, false, true, false, false, false };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (editor->instrumentToggles[i]->isEnabled(), enabled[i]) << i;

    // The picked instrument was disabled: the first allowed one is picked instead.
    EXPECT_TRUE (editor->instrumentToggles[0]->getToggleState());
    EXPECT_FALSE (editor->instrumentToggles[2]->getToggleState());
    // Index 0 is the first allowed instrument, and the generate label names it.
    EXPECT_EQ (editor->generateButton.getButtonText(), "Play Acoustic Gtr for Me");
}

TEST_F (EditorTest, AShownErrorOrARunningJobKeepsTheStatusLine)
{
    const auto state = account ("Pro", 470, {});
    processor.publishAuth (true, &state);

    // While an error is shown, the update leaves the status line alone.
    editor->setError ("Stem server unreachable");
    editor->updateAuthUI();
    EXPECT_EQ (editor->statusLabel.getText(), "ERROR");

    editor->setStatus ("Playing...", true);
    // Likewise, a generate job that is in flight keeps the status line as it is.
    editor->live().busy.generateInFlight = true;
    editor->updateAuthUI();
    EXPECT_EQ (editor->statusLabel.getText(), "Playing...");
}

TEST_F (EditorTest, TwoQuickUpdatesWhileSignedOutStartOneWebsiteProbe)
{
    ondtest::LocalHttpServer website (juce::MemoryBlock ("<html></html>", 13), "text/html");
    // Points the website address at the local server, so every probe after this one is counted
    // there.
    ondtest::internals (processor).appProperties.getUserSettings()->setValue ("websiteUrl", website.url());

    // The constructor's probe went to the default address; wait for it to end.
    ASSERT_TRUE (ondtest::runMessageLoopUntil ([this] { return ! editor->loginOverlay.probing; }, 8000));

    editor->updateAuthUI();
    // Two updates in a row must still give only one request on the server.
    editor->updateAuthUI();
    ASSERT_TRUE (ondtest::runMessageLoopUntil ([this] { return ! editor->loginOverlay.probing; }, 8000));

    EXPECT_EQ (website.requests(), 1);
    // The successful answer marks the network as reachable.
    EXPECT_TRUE (editor->loginOverlay.netReachable);
}

TEST_F (EditorTest, TheHeaderMenuOpensInsideTheWindowWithTheHandCursor)
{
    const auto before = editor->getNumChildComponents();
    editor->showHeaderMenu();

    // The menu window opens as a child of the editor, not as a separate desktop window.
    ASSERT_EQ (editor->getNumChildComponents(), before + 1);
    auto* menuWindow = editor->getChildComponent (before);
    EXPECT_FALSE (menuWindow->isOpaque());
    EXPECT_EQ (menuWindow->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_GE (menuWindow->getWidth(), 200);

    juce::PopupMenu::dismissAllActiveMenus();
    // Dismisses the menu and runs the message loop for 100 ms so the menu is gone before the
    // fixture is torn down.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}

TEST_F (EditorTest, AboutCoversTheWindowAndClosesFromItsButton)
{
    editor->showAbout();

    EXPECT_TRUE (editor->aboutOverlay.isVisible());
    EXPECT_EQ (editor->aboutOverlay.getBounds(), editor->getLocalBounds());
    EXPECT_TRUE (inFront (*editor, editor->aboutOverlay));

    editor->aboutOverlay.closeButton.triggerClick();
    // Waits for the overlay to hide, because the close may only take effect on the message loop.
    EXPECT_TRUE (ondtest::runMessageLoopUntil ([this] { return ! editor->aboutOverlay.isVisible(); }, 1000));
}
