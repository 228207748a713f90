// The stems workflow in the real window, against the local service and a hostile stem server.

#include "ProcessorInternals.h"
#include "ScriptedPeer.h"
#include "StemsTestSupport.h"
#include "TestCipher.h"
#include "TestEnvironment.h"
#include "account/AccountTestSupport.h"
#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

namespace
{
/** A processor signed in to the local service and its real window, Bass chosen. */
class StemsWindowTest : public ::testing::Test
{
protected:
    // Any failed step aborts the test before the window exists, so every test body starts with the
    // service running, the processor signed in and Bass chosen.
    void SetUp() override
    {
        ondtest::clearSettings();
        ASSERT_TRUE (service.start());
        ASSERT_TRUE (ondtest::signInToLocalService (processor, service));
        editor = std::make_unique<OndalureAudioProcessorEditor> (processor);
        // The sixth toggle is Bass, as the assert below checks; the synchronous notification lets
        // the window take the choice before that check.
        editor->instrumentToggles[5]->setToggleState (true, juce::sendNotificationSync);   // Bass
        ASSERT_EQ (editor->selectedInstrument(), "Bass");
    }

    void TearDown() override
    {
        // The window goes before the settings are cleared; the processor and then the service go
        // after it, in reverse order of the members.
        editor.reset();
        ondtest::clearSettings();
    }

    bool waitFor (std::function<bool()> done, int timeoutMs = 60000)
    {
        return ondtest::runMessageLoopUntil (std::move (done), timeoutMs);
    }

    ondtest::LocalService service;
    // Declared after the service, so it is destroyed before the service it is signed in to.
    OndalureAudioProcessor processor { ondtest::offlineAddresses() };
    std::unique_ptr<OndalureAudioProcessorEditor> editor;
};
} // namespace

TEST_F (StemsWindowTest, DeliveredVersionPlaysAndTheUpgradeAsksWithTheAccountsCost)
{
    auto& live = editor->live();
    ASSERT_TRUE (ondtest::deliverVersions (processor, live));

    // The second argument plays the version once it is ready; the status is read at once, so the
    // separation shows it before the call returns.
    editor->stemsFlow().playProcessVersion (0, true);
    EXPECT_EQ (editor->statusLabel.getTooltip(), "Separating stems");
    ASSERT_TRUE (waitFor ([&] { return ! live.busy.stemBusy; }));
    // The crop and its hand-over to the sync view finish on a job of their own.
    waitFor ([&] { return processor.previewInSync(); }, 10000);
    EXPECT_EQ (editor->statusLabel.getTooltip(), "Ready - playing Bass");
    EXPECT_TRUE (juce::File (live.stemCacheMap["0|L|Bass"]).existsAsFile());
    EXPECT_EQ (live.loadedStemInstrument, "Bass") << "the cropped stem is shown";
    EXPECT_EQ (live.loadedStemVersion, 0);
    EXPECT_TRUE (processor.previewInSync()) << "and plays in sync with the take";

    // Passing false only prepares version 2, so it ends ready to compare instead of playing.
    editor->stemsFlow().playProcessVersion (1, false);
    ASSERT_TRUE (waitFor ([&] { return ! live.busy.versionPreparing[1]; }));
    // (The window may ask for input monitoring meanwhile: no host calls the plug-in here.)
    EXPECT_EQ (live.status.text, "Version 2 ready - click to compare");

    // The Max upgrade of the shown stem is confirmed first, with the price the account reports.
    live.genSource = 3;
    // The shown stem is pinned to version 0's cached file so the upgrade works on a known stem.
    live.loadedStemVersion = 0;
    live.loadedStemFile = juce::File (live.stemCacheMap["0|L|Bass"]);
    editor->upgradeButton.onClick();
    ASSERT_TRUE (editor->confirmOverlay.isVisible());
    // The price comes from the account info, so the test follows whatever cost the service
    // reports.
    EXPECT_EQ (editor->confirmOverlay.message, "Upgrading to Max sound quality will use "
                                               + juce::String (processor.getAuthInfo().costStemSuno) + " credits. Continue?");
    editor->confirmOverlay.cancelButton.triggerClick();
    // Gives any posted work 200 ms before the overlay and the busy flag are read.
    ondtest::runMessageLoopUntil ([] { return false; }, 200);
    EXPECT_FALSE (editor->confirmOverlay.isVisible());
    EXPECT_FALSE (live.busy.stemBusy) << "nothing is bought without the confirmation";
}

// A plain test with its own scripted peer: login, heartbeat and job authorisation answer with
// fixed bodies, and the authorised stem endpoint points back at the same peer. Its status lists
// one stem whose name climbs out of the stems directory, and the download of that name is four
// bytes of text.
TEST (StemsWindowHostile, AStemServerThatSendsNoUsableStemShowsAnError)
{
    ondtest::clearSettings();
    const juce::String token = "tok-session";
    ondtest::ScriptedPeer peer;
    const std::string account = R"("email": "a@b.c", "tier": "max", "limits": {"instruments": ["Bass"], "suno_stem": true})";
    peer.reply ("/api/auth/login", 200, R"({"ok": true, "session_token": "tok-session", )" + account + "}");
    peer.reply ("/api/auth/heartbeat", 200, R"({"ok": true, )" + account + "}");
    const auto enc = ondtest::encryptEndpoint (R"({"url": ")" + peer.url() + R"(", "endpoint_kind": "stem"})", token);
    // The endpoint is encrypted with the same token that the login reply hands out.
    peer.reply ("/api/job/authorize", 200, (R"({"ok": true, "job_token": "jt", "cost": 0, "endpoint_enc": ")" + enc + "\"}").toStdString());
    peer.reply ("/health", 200, "ok", "text/plain");
    peer.reply ("/status/sj", 200, R"({"state": "done", "stems_ready": ["../../bass"]})");
    peer.reply ("/download/sj/../../bass", 200, "tiny", "audio/wav");

    OndalureAudioProcessor processor { ondtest::offlineAddresses() };
    ondtest::useAccountService (processor, peer.url());
    auto signedIn = std::make_shared<std::optional<bool>>();
    processor.login ("a@b.c", "pw", [signedIn] (bool ok, const juce::String&) { *signedIn = ok; });
    ondtest::runMessageLoopUntil ([signedIn] { return signedIn->has_value(); }, 15000);
    ondtest::settle (processor);
    ASSERT_TRUE (signedIn->value_or (false));

    auto editor = std::make_unique<OndalureAudioProcessorEditor> (processor);
    editor->instrumentToggles[5]->setToggleState (true, juce::sendNotificationSync);
    auto& live = editor->live();
    live.generatedVersions.add ("c0");
    live.genIds.add ("c0");
    // One generation clip set by hand; its stem_job_id must match the peer's /status/sj route.
    live.generationClips = juce::JSON::parse (R"([{"version": 0, "stem_job_id": "sj", "regionStart": 1, "regionEnd": 5}])");

    editor->stemsFlow().playProcessVersion (0, true);
    ASSERT_TRUE (ondtest::runMessageLoopUntil ([&] { return ! live.busy.stemBusy; }, 30000));
    EXPECT_EQ (editor->statusLabel.getText(), "ERROR");
    EXPECT_EQ (editor->statusLabel.getTooltip(), "Bass not available");
    const auto stems = processor.instanceDir().getChildFile ("p0/stems");

    // Walks the whole instance directory recursively: every file found must lie under p0/stems, so
    // nothing the stem name pointed at was written elsewhere.
    for (const auto& f : processor.instanceDir().findChildFiles (juce::File::findFiles, true))
        EXPECT_TRUE (f.isAChildOf (stems)) << f.getFullPathName();

    editor.reset();
    ondtest::clearSettings();
}

TEST_F (StemsWindowTest, ASwitchWhileVersionTwoPreparesLeavesVersionTwoUsableOnTheFirstPart)
{
    // Gives part 0 an 8 s recording, so the part has a take while another part is shown.
    ondtest::internals (processor).recordingFile = ondtest::writeSineWav (processor.partRecordingFile (0).withFileExtension ("wav"), 44100.0, 8.0);
    // This reference stays bound to part 0's session after the switch, while editor->live() moves
    // on to part 1's.
    auto& first = editor->live(); // the first part's live state lives on while another part is shown
    ASSERT_TRUE (ondtest::deliverVersions (processor, first));
    editor->stemsFlow().playProcessVersion (0, true);
    ASSERT_TRUE (waitFor ([&] { return ! first.busy.stemBusy && processor.previewInSync(); }));

    editor->stemsFlow().playProcessVersion (1, false);
    // Checked at once, so the part switch below happens while version 2 is still being prepared.
    ASSERT_TRUE (first.busy.versionPreparing[1]);
    editor->partsFlow().nextOrNewPart();
    ASSERT_EQ (processor.currentPart(), 1);

    ASSERT_TRUE (waitFor ([&] { return ! first.busy.versionPreparing[1]; }));
    EXPECT_TRUE (first.versionReady[1]) << "version 2 landed in the part that asked for it";
    // editor->live() is now part 1's session, which never asked for version 2.
    EXPECT_FALSE (editor->live().versionReady[1]);
    EXPECT_FALSE (editor->useVersion2Button.isEnabled()) << "the shown part's buttons are its own";
    EXPECT_TRUE (editor->generateButton.isEnabled()) << "nothing of the first part's work holds the second back";

    editor->prevPartButton.onClick();
    ASSERT_EQ (processor.currentPart(), 0);
    // Back on part 0, the button reflects the version that became ready while the part was hidden.
    EXPECT_TRUE (editor->useVersion2Button.isEnabled());

    editor->useVersion2Button.onClick();
    ASSERT_TRUE (waitFor ([&] { return first.loadedStemVersion == 1 && processor.previewInSync(); }, 20000));
    EXPECT_EQ (first.loadedStemInstrument, "Bass");
}

TEST_F (StemsWindowTest, ASwitchWhileTheMaxStemAlignsLeavesNothingStuck)
{
    ondtest::internals (processor).recordingFile = ondtest::writeSineWav (processor.partRecordingFile (0).withFileExtension ("wav"), 44100.0, 8.0);
    auto& first = editor->live();
    ASSERT_TRUE (ondtest::deliverVersions (processor, first));
    editor->stemsFlow().playProcessVersion (0, true);
    ASSERT_TRUE (waitFor ([&] { return ! first.busy.stemBusy && processor.previewInSync(); }));

    editor->upgradeButton.onClick();
    ASSERT_TRUE (editor->confirmOverlay.isVisible());
    editor->confirmOverlay.confirmButton.triggerClick();
    // The wait ends as soon as alignment starts, so the switch below lands mid-alignment; the
    // tooltip is printed if it never starts.
    ASSERT_TRUE (waitFor ([&] { return first.busy.aligning; })) << editor->statusLabel.getTooltip();

    editor->partsFlow().nextOrNewPart();
    ASSERT_EQ (processor.currentPart(), 1) << editor->statusLabel.getTooltip();
    // Three direct timer ticks refresh the window without waiting for its real timer.
    for (int i = 0; i < 3; ++i)
        editor->timerCallback();
    EXPECT_FALSE (editor->statusLabel.getTooltip().startsWith ("Upgrading")) << editor->statusLabel.getTooltip();
    EXPECT_TRUE (editor->recordButton.isEnabled());

    // Both flags must drop even though the part that started the upgrade is no longer shown.
    ASSERT_TRUE (waitFor ([&] { return ! first.busy.aligning && ! first.busy.upgrading; }));
    EXPECT_TRUE (first.loadedFromSuno) << "the Max stem landed in the first part";
    EXPECT_FALSE (editor->live().loadedFromSuno);

    editor->prevPartButton.onClick();
    for (int i = 0; i < 3; ++i)
        editor->timerCallback();
    EXPECT_FALSE (editor->statusLabel.getTooltip().startsWith ("Upgrading")) << editor->statusLabel.getTooltip();
    EXPECT_TRUE (editor->generateButton.isEnabled());
    EXPECT_TRUE (processor.previewInSync()) << "the first part shows its Max stem in sync again";
}

TEST_F (StemsWindowTest, ARestoreDuringTheFirstVersionsSeparationLeavesNothingPlaying)
{
    // A fresh processor's state, taken in its own scope so that processor is gone before the
    // restore.
    juce::MemoryBlock otherProject;
    {
        OndalureAudioProcessor other { ondtest::offlineAddresses() };
        other.getStateInformation (otherProject);
    }

    auto& live = editor->live();
    ASSERT_TRUE (ondtest::deliverVersions (processor, live));
    // Set by hand as the generate button would, so the restore must also end the pipeline's flag.
    live.busy.generating = true; // as from the button: the pipeline runs until the first version plays
    editor->stemsFlow().playProcessVersion (0, true);
    ASSERT_TRUE (live.busy.stemBusy);

    // The project is restored while version 0's separation is still running.
    processor.setStateInformation (otherProject.getData(), (int) otherProject.getSize());
    for (int i = 0; i < 3; ++i)
        editor->timerCallback();

    EXPECT_FALSE (editor->live().busy.generating);
    EXPECT_FALSE (editor->live().busy.stemBusy);
    EXPECT_FALSE (editor->statusLabel.getText().startsWith ("Playing")) << editor->statusLabel.getText();
    EXPECT_TRUE (editor->generateButton.isEnabled());
    // The separation job itself is only required to end within 20 s.
    ASSERT_TRUE (waitFor ([&] { return processor.partJobs().runningJobs() == 0; }, 20000));
}
