// "Play for Me" in the real window against the local service: the status line, the "G" ring
// and the captcha panel as the user sees them, with a snapshot of each stage.

#include "ProcessorInternals.h"
#include "../account/AccountTestSupport.h"
#include "../stems/GenerationPeer.h"
#include "../stems/SynthTakes.h"
#include "EditorFixture.h"
#include "editor/BrowserLauncher.h"

#include <httplib.h>

namespace
{
using ondtest::snapshot;

// Drives the real window; the size is fixed so every snapshot has the same frame. SetUp sets the
// take length in seconds before loading the thumbnail and selects an instrument with a synchronous
// notification, so the first click passes the button checks. The browser opener is swapped to only
// record addresses, and TearDown restores the default with an empty function.
class GenerationWindow : public ondtest::EditorTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (peer.ready());
        ondtest::useAccountService (processor, peer.service.baseUrl());
        auto done = std::make_shared<std::optional<bool>>();
        processor.login ("demo@ondalure.test", "demo-password", [done] (bool ok, const juce::String&) { *done = ok; });
        ASSERT_TRUE (ondtest::runMessageLoopUntil ([done] { return done->has_value(); }, 15000));
        ondtest::settle (processor);
        ondtest::internals (processor).jobs.clock = &clock;

        makeEditor();
        editor->setSize (1080, 700);
        editor->updateAuthUI();
        ondtest::internals (processor).recordingFile = ondtest::SynthTakes::write (processor.partRecordingFile (0),
                                                              ondtest::SynthTakes::Content::band, 25.0);
        link->seconds = 25.0;
        link->loadRecordThumbFromFile();
        editor->instrumentToggles[1]->setToggleState (true, juce::sendNotificationSync);

        ond::BrowserLauncher::setOpener ([this] (const juce::String& url)
        {
            opened.add (url);
            return true;
        });
    }

    void TearDown() override { ond::BrowserLauncher::setOpener ({}); }

    /** Runs the window (its 50 ms timer included) until `done` holds. */
    bool runUntil (std::function<bool()> done, int timeoutMs = 60000)
    {
        // The status line and ring refresh from the window's timer, so each loop turn calls
        // timerCallback; running the message loop alone would leave them stale.
        return ondtest::runMessageLoopUntil ([&] { editor->timerCallback(); return done(); }, timeoutMs);
    }

    juce::String status() const { return editor->statusLabel.getText(); }

    // Sends the same empty POST the browser would, to the page path taken from "/captcha/" onward,
    // on the service's stem port.
    void solveCaptcha (const juce::String& pageUrl)
    {
        httplib::Client stems ("127.0.0.1", peer.service.stemPort());
        stems.Post (pageUrl.fromFirstOccurrenceOf ("/captcha/", true, false).toStdString(), "", "text/plain");
    }

    ondtest::GenerationPeer peer;
    ondtest::FastClock clock;
    juce::StringArray opened;
};
} // namespace

TEST_F (GenerationWindow, PlayForMeShowsEachStageAndDeliversTwoVersions)
{
    // Slowing the probe and the generation keeps each stage on screen long enough to snapshot, and
    // the captcha adds the panel stage between them.
    peer.arm ("vocal_probe", "slow", "3");
    peer.arm ("generate", "slow", "4");
    peer.arm ("generate", "captcha");

    editor->generateButton.triggerClick();
    ASSERT_TRUE (runUntil ([&] { return editor->live().busy.generating; }, 2000));
    EXPECT_FALSE (editor->generateButton.isEnabled());

    ASSERT_TRUE (runUntil ([&] { return processor.instanceDir().getChildFile ("p0/aligned/probe_p0.wav").existsAsFile(); }));
    // The status reads as the stage name followed by a running time, which starts at "0:".
    ASSERT_TRUE (runUntil ([&] { return status().startsWith ("Checking vocals...   0:"); })) << status();
    EXPECT_TRUE (editor->generateRing.isVisible());
    snapshot (*editor, "generation_checking_vocals");

    ASSERT_TRUE (runUntil ([&] { return editor->captchaOverlay.isVisible(); }));
    // Twenty more timer ticks let the status and its tooltip catch up before they are read and
    // snapshotted.
    for (int i = 0; i < 20; ++i)
        editor->timerCallback();
    EXPECT_EQ (editor->statusLabel.getTooltip(), "Verify in your browser to continue");
    ASSERT_EQ (opened.size(), 1) << "the check opens in the browser";
    EXPECT_TRUE (opened[0].contains ("/captcha/"));
    snapshot (*editor, "generation_captcha");

    solveCaptcha (opened[0]);
    ASSERT_TRUE (runUntil ([&] { return ! editor->captchaOverlay.isVisible(); }));
    ASSERT_TRUE (runUntil ([&] { return editor->live().rings.generate->load() >= 0.2f; }));
    for (int i = 0; i < 20; ++i)
        editor->timerCallback();
    EXPECT_TRUE (status().startsWith ("Generating   0:")) << status();
    EXPECT_TRUE (editor->generateRing.isVisible());
    snapshot (*editor, "generation_generating");

    ASSERT_TRUE (runUntil ([&] { return editor->live().generatedVersions.size() == 2 && ! editor->live().busy.generateInFlight; }));
    EXPECT_EQ (editor->live().activeVersion, 0);
    EXPECT_TRUE (processor.instanceDir().getChildFile ("p0/out/clip_ids.json").existsAsFile());
    EXPECT_TRUE (processor.instanceDir().getChildFile ("p0/out/cover_clip.json").existsAsFile());
    snapshot (*editor, "generation_versions_ready");
}

// A slow generation is started and the test waits until 10 credits are charged. The window is
// destroyed and the loop runs for 1.5 seconds; the job must keep running unrefunded in the shown
// part, and a new window must pick up its status, ring and disabled button after three ticks.
TEST_F (GenerationWindow, ClosingTheWindowLeavesTheGenerationRunningAndTheNextWindowShowsIt)
{
    peer.arm ("generate", "slow", "30");
    const auto credits = peer.availableCredits();
    editor->generateButton.triggerClick();
    ASSERT_TRUE (runUntil ([&] { return peer.availableCredits() == credits - 10; }));

    editor.reset();
    // The predicate never holds, so this just runs the loop for the full 1.5 seconds.
    ondtest::runMessageLoopUntil ([] { return false; }, 1500);
    EXPECT_EQ (peer.availableCredits(), credits - 10) << "nothing is withdrawn";
    EXPECT_TRUE (processor.engine().shown().live.busy.generateInFlight);

    editor = std::make_unique<OndalureAudioProcessorEditor> (processor);
    for (int i = 0; i < 3; ++i)
        editor->timerCallback();
    EXPECT_TRUE (status().startsWith ("Generating   0:")) << status();
    EXPECT_TRUE (editor->generateRing.isVisible());
    EXPECT_FALSE (editor->generateButton.isEnabled());
}
