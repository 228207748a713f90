/*
 * Tests the Google sign-in flow between a processor and a bare LoginOverlay, with no editor window
 * involved. The browser opener is replaced by a recorder; the flow's listener port and its state
 * token are read back from the recorded start URL. Tests then send raw HTTP callbacks to that port
 * with ondtest::browse and watch the overlay's flags, texts, colours and buttons. The flow holds
 * the overlay by reference, so tests that destroy the overlay must call cancel first, and TearDown
 * cancels only while the overlay still exists.
 */
#include "ProcessorInternals.h"
#include "editor/BrowserLauncher.h"
#include "editor/SignInFlow.h"
#include "plugin/PluginProcessor.h"

#include "BrowserClient.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

using ond::BrowserSignIn;

namespace
{
/** A processor, the sign-in overlay and the flow between them; the browser is replaced by
    a recorder of the page it is asked to open.
*/
class GoogleFlow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Only the URL is captured and no browser opens, so the only callbacks the listener ever
        // gets are the ones a test sends.
        ond::BrowserLauncher::setOpener ([this] (const juce::String& url)
        {
            opened = url;
            return true;
        });

        overlay->setSize (1080, 700);
        overlay->setVisible (true);
    }

    void TearDown() override
    {
        // A test may already have cancelled the flow and destroyed the overlay; cancel is called
        // only while the overlay still exists.
        if (overlay != nullptr)
            flow.cancel();

        ond::BrowserLauncher::setOpener ({});
    }

    int waitForBrowser()
    {
        EXPECT_TRUE (ondtest::runMessageLoopUntil ([this] { return opened.isNotEmpty(); }));
        // If no URL is recorded within the wait, the port parameter is empty and getIntValue gives
        // 0.
        return BrowserSignIn::parameter (opened, "port").getIntValue();
    }

    // The state token generated for the current attempt; a callback that carries any other state
    // fails the security check.
    juce::String state() const { return BrowserSignIn::parameter (opened, "state"); }

    bool waitUntilIdle (int timeoutMs = 10000)
    {
        return ondtest::runMessageLoopUntil ([this] { return ! overlay->googleLoginActive; }, timeoutMs);
    }

    OndalureAudioProcessor processor { ondtest::offlineAddresses() };
    std::unique_ptr<LoginOverlay> overlay = std::make_unique<LoginOverlay>();
    // Declared after the overlay because the flow is constructed with a reference to it.
    SignInFlow flow { processor, *overlay };
    juce::String opened;
};
} // namespace

TEST_F (GoogleFlow, StartPreparesTheOverlayAndIgnoresASecondClick)
{
    // Read before the start, so the test can show that the flow takes the first free sign-in port.
    const auto expectedPort = ondtest::firstFreeSignInPort();
    flow.startGoogleSignIn();

    EXPECT_TRUE (overlay->googleLoginActive);
    EXPECT_TRUE (overlay->loginBusy);
    EXPECT_FALSE (overlay->signInButton.isEnabled());
    EXPECT_FALSE (overlay->googleButton.isEnabled());
    EXPECT_EQ (overlay->signInButton.getButtonText(), "Signing in...");
    EXPECT_EQ (overlay->messageLabel.getText(), "Opening browser for Google sign-in...");
    EXPECT_EQ (overlay->messageLabel.findColour (juce::Label::textColourId), LoginOverlay::progressColour);

    // The cancel flag identifies the running attempt; if it is still the same one after a second
    // start call, no new attempt began.
    const auto firstFlag = overlay->googleLoginCancel;
    flow.startGoogleSignIn();
    EXPECT_EQ (overlay->googleLoginCancel, firstFlag);

    EXPECT_EQ (waitForBrowser(), expectedPort);
    // For example, port 5000 gives the website URL followed by
    // "/api/auth/google/start?port=5000&state=" and then the token.
    EXPECT_TRUE (opened.startsWith (processor.getWebsiteUrl() + "/api/auth/google/start?port="
                                    + juce::String (expectedPort) + "&state=")) << opened;
}

TEST_F (GoogleFlow, OfflineRefusesToStart)
{
    // With authConfirmed false the processor counts as offline, and the flow refuses to start
    // without touching the busy state.
    ondtest::internals (processor).authConfirmed = false;
    flow.startGoogleSignIn();

    EXPECT_FALSE (overlay->googleLoginActive);
    EXPECT_FALSE (overlay->loginBusy);
    EXPECT_EQ (overlay->messageLabel.getText(), juce::String::fromUTF8 ("Offline \xe2\x80\x94 connect to the internet first"));
    EXPECT_EQ (overlay->messageLabel.findColour (juce::Label::textColourId), LoginOverlay::errorColour);
    // No cancel flag is created, which shows that no listener was started.
    EXPECT_EQ (overlay->googleLoginCancel, nullptr);
}

TEST_F (GoogleFlow, FailedCallbacksShowTheirTextsAndReleaseTheButtons)
{
    struct Case { const char* query; const char* message; };

    // Three callbacks: a forged state, a refusal passed in the error parameter, and the correct
    // state with an empty session. Each STATE placeholder is replaced with the real token before
    // the callback is sent.
    for (auto c : { Case { "?state=forged&session=stolen", "Security check failed, please retry" },
                    Case { "?state=STATE&error=access_denied", "Google sign-in failed: access_denied" },
                    Case { "?state=STATE&session=", "No session received, please retry" } })
    {
        opened.clear();
        flow.startGoogleSignIn();
        const auto port = waitForBrowser();

        const auto query = juce::String (c.query).replace ("STATE", state());
        // A raw request line sent straight to the listener, just as a browser following the
        // redirect would send it.
        ondtest::browse (port, { "GET /cb" + query + " HTTP/1.1\r\n\r\n" });
        ASSERT_TRUE (waitUntilIdle());

        EXPECT_EQ (overlay->messageLabel.getText(), c.message);
        EXPECT_EQ (overlay->messageLabel.findColour (juce::Label::textColourId), LoginOverlay::errorColour);
        EXPECT_FALSE (overlay->loginBusy);
        EXPECT_TRUE (overlay->signInButton.isEnabled());
        EXPECT_TRUE (overlay->googleButton.isEnabled());
        EXPECT_EQ (overlay->signInButton.getButtonText(), "Sign In");
        EXPECT_FALSE (processor.signedIn());
    }
}

TEST_F (GoogleFlow, NoCallbackTimesOut)
{
    // The overall wait is cut to 600 ms and no callback is sent, so only the timeout can end the
    // attempt.
    flow.googleTiming.overallWaitMs = 600.0;
    flow.startGoogleSignIn();
    ASSERT_TRUE (waitUntilIdle());

    EXPECT_EQ (overlay->messageLabel.getText(), "Google sign-in timed out, please retry");
    EXPECT_FALSE (overlay->loginBusy);
}

TEST_F (GoogleFlow, ClosingTheWindowWhileWaitingEndsTheListenerQuietly)
{
    flow.startGoogleSignIn();
    const auto port = waitForBrowser();
    const auto cancelFlag = overlay->googleLoginCancel;

    flow.cancel();
    overlay.reset();
    // cancel sets the attempt's flag; the copy taken above is read after the overlay is gone.
    EXPECT_TRUE (cancelFlag->load());

    // Within one wait step the listener closes its port, answering nothing.
    EXPECT_TRUE (ondtest::runMessageLoopUntil ([port]
    {
        juce::StreamingSocket probe;
        return probe.createListener (port, "127.0.0.1");
    }, 3000));
}
