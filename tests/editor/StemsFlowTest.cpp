// The stems workflow through a fake window against the local service: a delivered version
// separated and its stem handed to alignment, the second version prepared in the background,
// the instrument switch over the cache, the Max-quality upgrade and its failures.

#include "FakeWorkflowView.h"
#include "core/StemKey.h"
#include "ScriptedPeer.h"
#include "TestCipher.h"
#include "TestEnvironment.h"
#include "account/AccountTestSupport.h"
#include "StemsTestSupport.h"
#include "engine/workflows/StemsFlow.h"
#include "stems/StemNames.h"

#include <gtest/gtest.h>

using ondtest::LocalService;

namespace
{
/** Alignment as far as the stems workflow sees it: records the hand-overs and keeps the
    shown-stem fields and the align cache the way the real one does.
*/
struct FakeAlignment : ond::StemAlignment
{
    // Keeps a reference to the live session, so it must not outlive the bench that owns that
    // session.
    explicit FakeAlignment (ond::LiveSession& l) : live (l) {}

    // One record per hand-over, holding the exact arguments the workflow passed in.
    struct Crop { int version; juce::String instrument; juce::File stem; double lengthSec, leadSec; };

    void loadAlignedCroppedStem (int version, const juce::String& instrument, const juce::File& stem,
                                 double lengthSec, double leadSec) override
    {
        // A cropped stem is shown as an ordinary separation, not a Max-quality one.
        crops.push_back ({ version, instrument, stem, lengthSec, leadSec });
        show (version, instrument, stem, false);
    }

    // Clears upgrading, one of the flags idle() waits on, so a Max upgrade in this test setup
    // finishes here; the stem is then shown again as Max-quality.
    void alignLoadedStemAndSync() override
    {
        ++alignRuns;
        live.busy.upgrading = false;
        show (live.loadedStemVersion, live.loadedStemInstrument, live.loadedStemFile, true);
    }

    void enterSyncCompare (const juce::File& file, bool) override { shown.add (file.getFullPathName()); }
    void saveAlignToCache() override {}
    // Counted so tests can tell whether switching back to an instrument restored its alignment
    // instead of cropping it again.
    void loadAlignFromCache() override { ++cacheLoads; }
    void cleanupTransients() override { ++cleanups; }

    // Mirrors what the workflow reads back: the shown stem, the active version and an align-cache
    // entry keyed by version, instrument and whether the stem came from a local separation.
    void show (int version, const juce::String& instrument, const juce::File& stem, bool suno)
    {
        live.loadedStemFile = stem;
        live.loadedStemInstrument = instrument;
        live.loadedStemVersion = live.activeVersion = version;
        live.loadedFromSuno = suno;
        live.genSource = 3;
        ond::AlignState state;
        // Both paths are the stem itself, so a later restore from the cache shows the same file,
        // which the switching test compares.
        state.aligned = state.source = stem.getFullPathName();
        // With suno false the entry is stored under the local key, which tests read as "0|L|Bass";
        // Max-quality stems use the "S" form.
        live.alignCache[ond::stemKey (version, instrument, ! suno)] = state;
        shown.add (stem.getFullPathName());
    }

    ond::LiveSession& live;
    std::vector<Crop> crops;
    juce::StringArray shown;
    int alignRuns = 0, cacheLoads = 0, cleanups = 0;
};

/** A processor signed in to the local service, a fake window, the stems workflow on them,
    and one generation of a take delivered into the live state.
*/
class StemsFlowTest : public ::testing::Test
{
protected:
    // Settings are cleared, then the service is started, the processor signed in and Bass chosen,
    // in that order, before every test.
    void SetUp() override
    {
        ondtest::clearSettings();
        ASSERT_TRUE (service.start());
        ASSERT_TRUE (ondtest::signInToLocalService (bench.processor, service));
        bench.chooseInstrument ("Bass");
    }

    void TearDown() override { ondtest::clearSettings(); }

    void armSwitch (const juce::String& kind, const juce::String& name, int count = 1, int value = 0)
    {
        ASSERT_TRUE (ondtest::armServiceSwitch (service, kind, name, count, value));
    }

    void deliverVersions() { ASSERT_TRUE (ondtest::deliverVersions (bench.processor, live)); }

    // generating is not part of idle, so tests check it separately after waiting.
    bool idle() const
    {
        const auto& b = live.busy;
        return ! b.stemBusy && ! b.versionPreparing[0] && ! b.versionPreparing[1] && ! b.upgrading;
    }

    void waitIdle (int timeoutMs = 60000)
    {
        // Fails the test if any job is still running after the timeout, 60 s by default.
        ASSERT_TRUE (ondtest::runMessageLoopUntil ([this] { return idle(); }, timeoutMs));
    }

    /** Version 1 separated and playing (Bass), version 2 prepared in the background. */
    void separateBothVersions()
    {
        deliverVersions();
        // Slot 0 (shown as Version 1) is played; slot 1 is only prepared in the background, so it
        // never reaches alignment.
        flow.playProcessVersion (0, true);
        flow.playProcessVersion (1, false);
        waitIdle();
    }

    LocalService service;
    ondtest::WorkflowBench bench { ondtest::offlineAddresses() };
    ondtest::FakeWorkflowView& window = bench.window;
    ond::LiveSession& live = bench.live;
    FakeAlignment alignment { live };
    ond::StemsFlow flow { bench.context, alignment };
};

// Part 0's stems folder inside the processor's instance directory; every download is expected to
// land here.
juce::File stemsFolderOf (OndalureAudioProcessor& p)
{
    return p.instanceDir().getChildFile ("p0/stems");
}
} // namespace

TEST_F (StemsFlowTest, FirstVersionPlaysItsCroppedStemAndTheSecondIsPreparedBehind)
{
    separateBothVersions();
    EXPECT_TRUE (window.errors.isEmpty()) << window.errors.joinIntoString ("; ");

    // Only the played version was handed to alignment; the background preparation adds no crop.
    ASSERT_EQ (alignment.crops.size(), 1u);
    const auto& crop = alignment.crops[0];
    EXPECT_EQ (crop.version, 0);
    EXPECT_EQ (crop.instrument, "Bass");
    EXPECT_EQ (crop.stem.getParentDirectory(), stemsFolderOf (bench.processor));
    // The crop length is the length of version 0's saved region, and the stem on disk is expected
    // to match it within 10 ms.
    EXPECT_NEAR (crop.lengthSec, live.verRegionEnd[0] - live.verRegionStart[0], 1e-6);
    EXPECT_NEAR (ond::stemLengthSeconds (crop.stem), crop.lengthSec, 0.01) << "the stem covers the version's region";
    EXPECT_GE (live.verRegionStart[0], 0.0);

    EXPECT_TRUE (window.statuses.contains ("Separating stems"));
    EXPECT_TRUE (window.statuses.contains ("Ready - playing Bass"));
    EXPECT_TRUE (window.statuses.contains ("Version 2 ready - click to compare"));
    EXPECT_TRUE (live.versionReady[0] && live.versionReady[1]);
    EXPECT_TRUE (live.versionSeen[0]);
    EXPECT_FALSE (live.versionSeen[1]);
    EXPECT_FALSE (live.busy.generating);
    EXPECT_EQ (alignment.cleanups, 2);

    // Keys have the form version|L|instrument; the other instruments from both separations are
    // cached on disk, so later switches need no server job.
    for (const auto* key : { "0|L|Bass", "0|L|Keyboards", "1|L|Drums", "1|L|Guitar", "1|L|Synth" })
        EXPECT_TRUE (juce::File (live.stemCacheMap[key]).existsAsFile()) << key;

    EXPECT_FLOAT_EQ (live.rings.generate->load(), 1.0f);
    // The loop's result is ignored so that the EXPECT below reports the actual ring value if it
    // never drops below zero.
    ondtest::runMessageLoopUntil ([this] { return live.rings.generate->load() < 0.0f; }, 3000);
    EXPECT_LT (live.rings.generate->load(), 0.0f) << "the ring goes 1.2 s after the stem plays";

    // Use Version 2: its stem is already prepared.
    flow.loadVersionInstrument (1, "Bass");
    ASSERT_EQ (alignment.crops.size(), 2u);
    EXPECT_EQ (alignment.crops[1].version, 1);
    // The second crop comes straight from the file already cached for version 1's Bass.
    EXPECT_EQ (alignment.crops[1].stem.getFullPathName(), live.stemCacheMap["1|L|Bass"]);
    EXPECT_NEAR (alignment.crops[1].lengthSec, live.verRegionEnd[1] - live.verRegionStart[1], 0.01);
}

TEST_F (StemsFlowTest, SwitchingInstrumentsPlaysFromTheCacheWithoutASecondJob)
{
    separateBothVersions();
    const auto aligned = live.alignCache["0|L|Bass"].aligned;

    // Transpose to Drums, then back to Bass.
    for (const auto* pick : { "Drums", "Bass" })
    {
        // Menu answers are 1-based positions in this list, so Drums is 3 and Bass is 4.
        const auto names = juce::StringArray { "Guitar", "Keyboards", "Drums", "Bass", "Strings", "Synth" };
        window.menuAnswer = names.indexOf (pick) + 1;
        flow.onTranspose();
        EXPECT_FALSE (live.busy.stemBusy) << "no job";
    }

    ASSERT_EQ (window.menus.size(), 2u);
    EXPECT_EQ (window.menus[0].first.size(), 6u) << "one Guitar for both guitars";
    ASSERT_EQ (alignment.crops.size(), 2u) << "Drums cropped from the stem cache; Bass restored from the align cache";
    EXPECT_EQ (alignment.crops[1].instrument, "Drums");
    EXPECT_EQ (alignment.crops[1].stem.getFullPathName(), live.stemCacheMap["0|L|Drums"]);
    EXPECT_EQ (alignment.shown[alignment.shown.size() - 1], aligned);
    EXPECT_EQ (live.loadedStemInstrument, "Bass");
    // Bass came back through exactly one align-cache load instead of a second crop.
    EXPECT_EQ (alignment.cacheLoads, 1);
}

TEST_F (StemsFlowTest, PickingTheSecondVersionBeforeItIsReadyShowsItPreparing)
{
    // The separation is slowed so that version 2 is still being prepared when it is picked.
    armSwitch ("separate", "slow", 2, 2);
    deliverVersions();
    flow.playProcessVersion (1, false);
    flow.loadVersionInstrument (1, "Bass");
    EXPECT_EQ (window.statuses[window.statuses.size() - 1], "Version 2 preparing...");
    EXPECT_TRUE (alignment.crops.empty());

    // A new generation replaces the result while the version is still being separated.
    bench.processor.partJobs().resultReplaced (0);
    waitIdle();
    EXPECT_FALSE (live.versionReady[1]);
    EXPECT_TRUE (live.stemCacheMap.empty()) << "an earlier generation's stems never land";
    EXPECT_FALSE (window.statuses.contains ("Version 2 ready - click to compare"));
}

// A scripted peer acts as both the account service and the stem server. It returns a job id and
// stem names that climb out of folders or start with an absolute path, and serves downloads longer
// than they announce. The test checks where files land and how large they get.
TEST (StemsFlowHostile, ServerNamesStayInsideTheStemsFolderAndTheWindowShowsTheError)
{
    const juce::String token = "tok-session";
    ondtest::ScriptedPeer peer;
    const auto account = R"("email": "a@b.c", "tier": "max", "limits": {"instruments": ["Bass", "Drums"], "suno_stem": true})";
    peer.reply ("/api/auth/login", 200, std::string (R"({"ok": true, "session_token": "tok-session", )") + account + "}");
    peer.reply ("/api/auth/heartbeat", 200, std::string (R"({"ok": true, )") + account + "}");
    // The stem endpoint is encrypted with the session token and points back at the peer itself, so
    // the job's status and download requests come to the scripted routes.
    const auto enc = ondtest::encryptEndpoint (R"({"url": ")" + peer.url() + R"(", "endpoint_kind": "stem"})", token);
    peer.reply ("/api/job/authorize", 200, (R"({"ok": true, "job_token": "jt", "cost": 0, "endpoint_enc": ")" + enc + "\"}").toStdString());
    peer.reply ("/health", 200, "ok", "text/plain");
    // This path matches the job id "../x" set in generationClips below, joined after "/status/".
    peer.reply ("/status/../x", 200, R"({"state": "done", "stems_ready": ["../../../../bass", "/etc/drums%2F.."]})");

    // Each download announces 4000 bytes and goes on sending.
    peer.on ("/download/*", [] (const httplib::Request&, httplib::Response& res)
    {
        // The response announces 4000 bytes, but the provider tries to write 64 blocks of 1 MiB (1
        // << 20 bytes); it stops as soon as a write fails.
        res.set_content_provider (4000, "audio/wav", [] (size_t, size_t, httplib::DataSink& sink)
        {
            std::string block ("RIFF");
            block.resize (1 << 20, 'x');
            for (int i = 0; i < 64; ++i)
                if (! sink.write (block.data(), block.size()))
                    return false;
            return true;
        });
    });

    ondtest::WorkflowBench bench { ondtest::offlineAddresses() };
    auto& p = bench.processor;
    ondtest::useAccountService (p, peer.url());
    // Held in a shared pointer so the callback keeps its slot even if it runs after this scope.
    auto signedIn = std::make_shared<std::optional<bool>>();
    p.login ("a@b.c", "pw", [signedIn] (bool ok, const juce::String&) { *signedIn = ok; });
    ondtest::runMessageLoopUntil ([signedIn] { return signedIn->has_value(); }, 15000);
    ondtest::settle (p);
    // value_or(false) also turns a login that never answered within the wait into a failure.
    ASSERT_TRUE (signedIn->value_or (false));

    auto& live = bench.live;
    FakeAlignment alignment { live };
    ond::StemsFlow flow { bench.context, alignment };
    live.generatedVersions.add ("c0");
    live.genIds.add ("c0");
    live.generationClips = juce::JSON::parse (R"([{"version": 0, "stem_job_id": "../x", "regionStart": 1, "regionEnd": 5}])");
    bench.chooseInstrument ("Bass");

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // Lists every file under the home folder except ".settings" files, so anything new outside the
    // stems folder can be found by comparing before and after.
    const auto filesUnderHome = [&home]
    {
        juce::StringArray names;
        for (const auto& f : home.findChildFiles (juce::File::findFiles, true))
            if (! f.getFileName().endsWith (".settings"))
                names.add (f.getFullPathName());
        return names;
    };
    const auto before = filesUnderHome();

    flow.playProcessVersion (0, true);
    ASSERT_TRUE (ondtest::runMessageLoopUntil ([&] { return ! live.busy.stemBusy; }, 30000));

    const auto stems = p.instanceDir().getChildFile ("p0/stems");

    for (const auto& name : filesUnderHome())
        if (! before.contains (name) && ! juce::File (name).isAChildOf (stems))
            ADD_FAILURE() << "written outside the stems folder: " << name;

    for (const auto& f : stems.findChildFiles (juce::File::findFiles, true))
        EXPECT_LE (f.getSize(), 4000) << f.getFullPathName();

    // Either outcome passes: the stem is refused with "Bass not available", or a crop is made from
    // a file inside the stems folder.
    if (alignment.crops.empty())
        EXPECT_EQ (bench.window.errors.joinIntoString ("; "), "Bass not available");
    else
        EXPECT_EQ (alignment.crops[0].stem.getParentDirectory(), stems);
}


TEST_F (StemsFlowTest, MaxUpgradeAsksWithTheAccountsCostThenReusesForASecondInstrument)
{
    separateBothVersions();
    // The heartbeat refreshes the account, so both the credit balance and the Max stem cost are
    // current before the upgrade.
    bench.processor.doHeartbeat();
    ondtest::settle (bench.processor, 20000);
    const auto creditsBefore = bench.processor.getAuthInfo().credits;

    // Declined first: the question must carry the account's cost, and nothing may start.
    window.confirmAnswer = false;
    flow.onUpgradeQuality();
    ASSERT_EQ (window.confirmations.size(), 1);
    EXPECT_EQ (window.confirmations[0], "Upgrading to Max sound quality will use "
                                        + juce::String (bench.processor.getAuthInfo().costStemSuno) + " credits. Continue?");
    EXPECT_FALSE (live.busy.stemBusy) << "nothing starts unless confirmed";

    window.confirmAnswer = true;
    flow.onUpgradeQuality();
    EXPECT_TRUE (window.statuses.contains ("Upgrading..."));
    waitIdle();
    EXPECT_TRUE (window.errors.isEmpty()) << window.errors.joinIntoString ("; ");
    // One align run shows the upgrade finished through alignLoadedStemAndSync, which also cleared
    // upgrading.
    EXPECT_EQ (alignment.alignRuns, 1);
    EXPECT_TRUE (live.loadedFromSuno);
    EXPECT_TRUE (live.loadedStemFile.getFileName().startsWith ("suno_"));
    // The Max-quality stem is cached under the "S" form of the key.
    EXPECT_EQ (live.stemCacheMap["0|S|Bass"], live.loadedStemFile.getFullPathName());
    EXPECT_TRUE (window.statuses.contains ("Authorizing Suno stem..."));
    EXPECT_TRUE (window.statuses.contains ("Separating MAX"));
    EXPECT_TRUE (live.stemClips.contains (live.genIds[0]));
    EXPECT_TRUE (stemsFolderOf (bench.processor).getChildFile ("stem_cache.json").existsAsFile());
    EXPECT_LT (live.rings.stem->load(), 0.0f);

    // The charge can arrive after the job finishes, so the test waits for the balance to drop and
    // then checks that it fell by exactly the stem cost.
    ondtest::runMessageLoopUntil ([&] { return bench.processor.getAuthInfo().credits < creditsBefore; }, 10000);
    EXPECT_EQ (bench.processor.getAuthInfo().credits, creditsBefore - bench.processor.getAuthInfo().costStemSuno);

    // Another Max-quality instrument of the same clip: a reuse job, not charged, not asked.
    window.menuAnswer = 2;   // Keyboards
    flow.onTranspose();
    waitIdle();
    // Two questions in total (the declined one and the accepted one): the reuse job asked nothing.
    EXPECT_EQ (window.confirmations.size(), 2) << "no new question";
    EXPECT_TRUE (window.statuses.contains ("Loading stem..."));
    EXPECT_TRUE (live.loadedStemFile.getFileName().startsWith ("reuse_"));
    EXPECT_EQ (live.loadedStemInstrument, "Keyboards");
    EXPECT_EQ (alignment.alignRuns, 2);

    // Back to the Max-quality Bass: its alignment comes from the cache.
    window.menuAnswer = 4;
    flow.onTranspose();
    EXPECT_FALSE (live.busy.stemBusy);
    EXPECT_EQ (live.loadedStemInstrument, "Bass");
    EXPECT_EQ (alignment.alignRuns, 2);
}

TEST_F (StemsFlowTest, SeparationFailuresReachTheWindow)
{
    // A count of 2 makes both separations fail, the played one and the background one.
    armSwitch ("separate", "fail", 2);
    deliverVersions();
    flow.playProcessVersion (0, true);
    flow.playProcessVersion (1, false);
    waitIdle();
    EXPECT_EQ (window.errors.joinIntoString ("; "), "Separation failed on server");
    // The background version's failure appears as a status line, so only the played version adds
    // an error text.
    EXPECT_TRUE (window.statuses.contains ("Version 2 unavailable"));
    EXPECT_LT (live.rings.generate->load(), 0.0f);
    EXPECT_FALSE (live.busy.generating);
    EXPECT_TRUE (live.stemCacheMap.empty());

    armSwitch ("vocal_probe", "refuse_credits");
    flow.playProcessVersion (0, true);
    waitIdle();
    // The probe's refusal for lack of credits goes to the out-of-credit prompt and adds no second
    // error text.
    EXPECT_EQ (window.outOfCreditsOffered, 1) << "the separation's 402 goes to the out-of-credit prompt";
    EXPECT_EQ (window.errors.size(), 1);
    EXPECT_TRUE (alignment.crops.empty());
}

TEST_F (StemsFlowTest, MaxStemFailuresReachTheWindow)
{
    separateBothVersions();

    // A failed upgrade leaves the earlier stem in place, runs no alignment and ends the stem ring
    // below zero.
    armSwitch ("stem_suno", "fail");
    flow.onUpgradeQuality();
    waitIdle();
    EXPECT_EQ (window.errors.joinIntoString ("; "), "Upgrade failed, please retry");
    EXPECT_FALSE (live.loadedFromSuno);
    EXPECT_EQ (alignment.alignRuns, 0);
    EXPECT_LT (live.rings.stem->load(), 0.0f);

    armSwitch ("stem_suno", "no_job_id");
    flow.onUpgradeQuality();
    waitIdle();
    EXPECT_EQ (window.errors.size(), 2);

    // A refusal for lack of credits offers credits instead of adding an error, but the question
    // was still asked, making three confirmations over three tries.
    armSwitch ("stem_suno", "refuse_credits");
    flow.onUpgradeQuality();
    waitIdle();
    EXPECT_EQ (window.errors.size(), 2) << "a lack of credits is offered credits instead";
    EXPECT_EQ (window.outOfCreditsOffered, 1);
    EXPECT_EQ (window.confirmations.size(), 3) << "each charged try was confirmed";

    // No switch is armed now, so this fourth try succeeds and runs the single alignment.
    flow.onUpgradeQuality();
    waitIdle();
    EXPECT_EQ (window.errors.size(), 2);
    EXPECT_EQ (alignment.alignRuns, 1);
    EXPECT_TRUE (live.loadedFromSuno);
}

TEST_F (StemsFlowTest, AMaxUpgradeARestoreDroppedIsWithdrawn)
{
    separateBothVersions();
    auto& p = bench.processor;
    // Refreshes the account before reading, so held and returned costs show up in
    // availableCredits.
    const auto available = [&p]
    {
        p.doHeartbeat();
        ondtest::settle (p, 20000);
        return p.getAuthInfo().availableCredits;
    };
    const auto before = available();

    // The slowed job stays in "Separating MAX" long enough for the restore below to happen
    // mid-job.
    armSwitch ("stem_suno", "slow", 1, 20);
    flow.onUpgradeQuality();
    ASSERT_TRUE (ondtest::runMessageLoopUntil ([&] { return window.statuses.contains ("Separating MAX"); }, 20000));
    ASSERT_LT (available(), before) << "the authorised upgrade holds its cost";

    // The host restores another project while the server separates: the part's work ends.
    OndalureAudioProcessor other { ondtest::offlineAddresses() };
    juce::MemoryBlock state;
    other.getStateInformation (state);
    p.setStateInformation (state.getData(), (int) state.getSize());

    // Once every part job has ended, the held cost must be back and the part must not show a
    // Max-quality stem.
    ASSERT_TRUE (ondtest::runMessageLoopUntil ([&] { return p.partJobs().runningJobs() == 0; }, 30000));
    EXPECT_EQ (available(), before);
    EXPECT_FALSE (p.engine().part (0).live.loadedFromSuno);
}

TEST_F (StemsFlowTest, AnUpgradeThatCouldNeverBePlacedIsRefusedBeforeItIsCharged)
{
    separateBothVersions();
    // A region of -1 at both ends means no saved region, so the upgrade is refused before any
    // question or charge.
    live.verRegionStart[0] = live.verRegionEnd[0] = -1.0;

    flow.onUpgradeQuality();
    EXPECT_TRUE (window.confirmations.isEmpty());
    EXPECT_EQ (window.statuses[window.statuses.size() - 1], "Cannot align upgrade (no saved region)");
    EXPECT_FALSE (live.busy.stemBusy);

    // With an empty source clip id the upgrade is refused with its own status, again before any
    // question.
    live.genIds.set (0, {});
    flow.onUpgradeQuality();
    EXPECT_EQ (window.statuses[window.statuses.size() - 1], "No source clip to upgrade");
    EXPECT_TRUE (window.confirmations.isEmpty());
}

TEST_F (StemsFlowTest, VersionSlotsBeyondTwoAreIgnored)
{
    // Only slots 0 and 1 are handled; every call for slot 2 does nothing, and wouldChargeUpgrade
    // reports false.
    separateBothVersions();
    live.generatedVersions.add ("third");
    live.genIds.add ("third");
    const auto crops = alignment.crops.size();

    flow.playProcessVersion (2, true);
    flow.loadVersionInstrument (2, "Bass");
    flow.loadSunoInstrument (2, "Bass");
    EXPECT_FALSE (flow.wouldChargeUpgrade (2, "Bass"));
    EXPECT_FALSE (live.busy.stemBusy);
    EXPECT_EQ (alignment.crops.size(), crops);
}
