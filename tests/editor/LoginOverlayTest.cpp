/*
 * Tests the sign-in overlay on its own: the card layout in a 1080 by 700 window, what submit sends
 * or refuses, how the busy state blocks Return and both sign-in buttons, and the reachability
 * probe behind the globe.
 */
#include "editor/LoginOverlay.h"
#include "plugin/PluginProcessor.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>


namespace
{
struct Submitted
{
    int calls = 0;
    juce::String email, password;
};

// The callback captures submitted by reference and records how often it fired and the last email
// and password it got.
void watch (LoginOverlay& overlay, Submitted& submitted)
{
    overlay.onSubmit = [&submitted] (const juce::String& email, const juce::String& password)
    {
        ++submitted.calls;
        submitted.email = email;
        submitted.password = password;
    };
}
} // namespace

TEST (LoginOverlay, LaysOutTheCardCentredInTheWindow)
{
    LoginOverlay overlay;
    overlay.setSize (1080, 700);

    // Card origin (320, 130); every child 368 px wide at x 356.
    struct Case { juce::Component* child; juce::Rectangle<int> bounds; };

    // Each child is centred: 356 + 368 / 2 = 540, half of 1080, and the card origin at x 320
    // leaves a 36 px inset.
    for (auto c : { Case { &overlay.titleLabel, { 356, 162, 368, 46 } }, Case { &overlay.subtitleLabel, { 356, 208, 368, 26 } },
                    Case { &overlay.emailEditor, { 356, 250, 368, 40 } }, Case { &overlay.passwordEditor, { 356, 302, 368, 40 } },
                    Case { &overlay.messageLabel, { 356, 352, 368, 22 } }, Case { &overlay.signInButton, { 356, 380, 368, 44 } },
                    Case { &overlay.googleButton, { 356, 432, 368, 40 } }, Case { &overlay.signUpButton, { 356, 480, 368, 26 } } })
        EXPECT_EQ (c.child->getBounds(), c.bounds) << c.child->getName();

    EXPECT_EQ (overlay.globeBounds, juce::Rectangle<float> (714.0f, 150.0f, 22.0f, 22.0f));
}

TEST (LoginOverlay, SubmitSendsATrimmedEmailAndThePasswordAsTyped)
{
    struct Case { const char* email; const char* password; int calls; const char* sentEmail; const char* sentPassword; const char* message; };

    // The first case shows that trimming applies to the email only; the others show that an empty
    // or all-space email, or an empty password, sends nothing and sets the message instead.
    for (auto c : { Case { "  me@example.test  ", "  secret ", 1, "me@example.test", "  secret ", "" },
                    Case { "", "secret", 0, "", "", "Enter email and password" },
                    Case { "   ", "secret", 0, "", "", "Enter email and password" },
                    Case { "me@example.test", "", 0, "", "", "Enter email and password" } })
    {
        LoginOverlay overlay;
        Submitted submitted;
        watch (overlay, submitted);
        overlay.emailEditor.setText (c.email);
        overlay.passwordEditor.setText (c.password);

        overlay.submit();

        EXPECT_EQ (submitted.calls, c.calls) << c.email << "/" << c.password;
        EXPECT_EQ (submitted.email, c.sentEmail);
        EXPECT_EQ (submitted.password, c.sentPassword);
        EXPECT_EQ (overlay.messageLabel.getText(), c.message);

        if (c.calls == 0)
        {
            EXPECT_EQ (overlay.messageLabel.findColour (juce::Label::textColourId), LoginOverlay::errorColour);
        }
    }
}

TEST (LoginOverlay, ReturnInThePasswordFieldSubmitsUnlessASignInRuns)
{
    LoginOverlay overlay;
    Submitted submitted;
    watch (overlay, submitted);
    overlay.emailEditor.setText ("me@example.test");
    overlay.passwordEditor.setText ("pw");

    // While busy neither Return nor the button may submit; the 50 ms dispatch lets any queued
    // click be handled before the count is checked.
    overlay.setBusy (true);
    overlay.passwordEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    overlay.signInButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (submitted.calls, 0);

    overlay.setBusy (false);
    // Once idle, Return submits, and the wait allows for that to come through the message loop.
    overlay.passwordEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (ondtest::runMessageLoopUntil ([&] { return submitted.calls == 1; }, 1000));
}

TEST (LoginOverlay, BusyDisablesBothSignInButtons)
{
    LoginOverlay overlay;

    for (auto busy : { true, false })
    {
        // setBusy switches both buttons together and swaps the sign-in label.
        overlay.setBusy (busy);
        EXPECT_EQ (overlay.loginBusy, busy);
        EXPECT_EQ (overlay.signInButton.isEnabled(), ! busy);
        EXPECT_EQ (overlay.googleButton.isEnabled(), ! busy);
        EXPECT_EQ (overlay.signInButton.getButtonText(), busy ? "Signing in..." : "Sign In");
    }
}

TEST (LoginOverlay, ProbeOfAnUnreachableWebsiteTurnsTheGlobeRed)
{
    // Port 9 (discard) has no listener on this machine: the connection is refused at once.
    OndalureAudioProcessor processor { ondtest::offlineAddresses() };
    LoginOverlay overlay;
    // Probe work runs as the processor's account job, so its result reaches the overlay through
    // the message loop.
    overlay.runInBackground = [&processor] (ond::BackgroundWork work) { processor.engine().runAccountJob (std::move (work)); };
    overlay.setSize (1080, 700);
    // The overlay must be shown for the probe to run, as HiddenOverlayDoesNotProbe checks.
    overlay.setVisible (true);

    overlay.probeNetwork ("http://127.0.0.1:9");
    overlay.probeNetwork ("http://127.0.0.1:9"); // a second probe while one runs is not started
    EXPECT_TRUE (overlay.probing);

    // A refused connection ends the probe well before the 8 s limit and leaves netReachable false.
    ASSERT_TRUE (ondtest::runMessageLoopUntil ([&] { return ! overlay.probing; }, 8000));
    EXPECT_FALSE (overlay.netReachable);

    const auto pulseBefore = overlay.pulse;
    // 200 ms spans several 50 ms pulse steps, so pulse must have moved.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_NE (overlay.pulse, pulseBefore); // the 50 ms pulse animation runs
}

TEST (LoginOverlay, HiddenOverlayDoesNotProbe)
{
    LoginOverlay overlay;
    // Never made visible, so probeNetwork starts nothing.
    overlay.probeNetwork ("http://127.0.0.1:9");
    EXPECT_FALSE (overlay.probing);
}
