// The generation workflow driven through a fake window, against the real local service:
// the button's checks, the pipeline's stages with their status texts and ring, the hand-over
// of versions to the stems workflow, the captcha panel and the service's failures.

#include "ProcessorInternals.h"
#include "../account/AccountTestSupport.h"
#include "../stems/GenerationPeer.h"
#include "../stems/SynthTakes.h"
#include "FakeWorkflowView.h"
#include "editor/CaptchaOverlay.h"
#include "TestEnvironment.h"
#include "engine/workflows/GenerationFlow.h"
#include "stems/GenerationFiles.h"

#include <gtest/gtest.h>

using ondtest::SynthTakes;

namespace
{
/** The stems workflow as generation sees it: records the versions handed over. */
struct FakeStems final : ond::VersionStems
{
    // Appends each hand-over as (slot, autoPlay) in call order, so tests can read processed[0] as
    // the first version handed over; runPipeline also counts these to know both versions arrived.
    void playProcessVersion (int slot, bool autoPlay) override { processed.push_back ({ slot, autoPlay }); }
    // Appends (slot, stem) for each version the use-version buttons load; a Piano choice, for
    // example, arrives here as the stem name "Keyboards".
    void loadVersionInstrument (int slot, const juce::String& stem) override { loaded.push_back ({ slot, stem }); }

    std::vector<std::pair<int, bool>> processed;
    std::vector<std::pair<int, juce::String>> loaded;
};

/** The fake view with the window's captcha panel: the page is shown in it or, where it can't
    be, opened in a browser.
*/
struct CaptchaView final : ondtest::FakeWorkflowView
{
    // Calls the base first so the fake still records the call, then mirrors live->captchaPage onto
    // the overlay: an empty page clears and hides the panel, any other page is shown. live must
    // point at the part's session before the engine calls this, which SetUp ensures.
    void showCaptcha() override
    {
        FakeWorkflowView::showCaptcha();

        if (live->captchaPage.isEmpty())
        {
            overlay.clearPage();
            overlay.setVisible (false);
        }
        else
        {
            overlay.showPage (live->captchaPage);
        }
    }

    // After the base records the fallback, the overlay is told too, so the panel reacts as the
    // window's own would.
    void captchaFallbackToBrowser() override
    {
        FakeWorkflowView::captchaFallbackToBrowser();
        overlay.fallbackToBrowser();
    }

    // Set in SetUp to the bench's part-0 session, the same one the pipeline writes captchaPage
    // into.
    const ond::LiveSession* live = nullptr;
    CaptchaOverlay overlay;
};

/** A browser for the captcha page that passes the check: it POSTs the page's form. */
struct SolvingBrowser
{
    // Turns the temp path into a directory and writes an executable shell script into it, named as
    // a browser binary. The script appends its first argument, the page address, to opened.txt and
    // then POSTs an empty body to that address with curl, capped at 20 seconds. The directory is
    // put at the front of PATH so this script is found before any installed browser.
    SolvingBrowser()
    {
        dir.createDirectory();
        const auto script = dir.getChildFile ("google-chrome");
        script.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened.getFullPathName()
                                    + "'\nexec curl --silent --max-time 20 --data '' --output /dev/null \"$1\"\n",
                                false, false, "\n");
        script.setExecutePermission (true);
        // The old PATH is kept, or an empty string if it was unset, so the destructor can put it
        // back.
        const auto* p = std::getenv ("PATH");
        previous = p != nullptr ? p : "";
        setenv ("PATH", (dir.getFullPathName() + ":" + previous).toRawUTF8(), 1);
    }

    // Restores PATH before removing the directory, so later tests never look up a browser in a
    // deleted folder.
    ~SolvingBrowser()
    {
        setenv ("PATH", previous.toRawUTF8(), 1);
        dir.deleteRecursively();
    }

    // Declared before opened because members are initialised in declaration order, and opened's
    // initialiser reads dir.
    juce::File dir = juce::File::createTempFile ("browser");
    /** The addresses opened so far, one a line. */
    juce::StringArray pages() const { return juce::StringArray::fromLines (opened.loadFileAsString().trim()); }

    // Each page the script opens adds one line here, so pages().size() counts how many times the
    // browser was launched.
    juce::File opened = dir.getChildFile ("opened.txt");
    juce::String previous;
};

class GenerationFlowTest : public ::testing::Test
{
protected:
    // Logs in against the local peer and waits up to 15 seconds for the callback. It then swaps in
    // the fixture's job clock and wires the view and overlay as the window does. Finally it leaves
    // a 25-second band take with an instrument chosen, which passes every button check.
    void SetUp() override
    {
        ASSERT_TRUE (peer.ready());
        auto& p = bench.processor;
        ondtest::useAccountService (p, peer.service.baseUrl());
        // The result lives in a shared_ptr captured by value, so a callback that arrives after a
        // timed-out wait still writes to live memory; has_value() marks that the callback ran at
        // all.
        auto done = std::make_shared<std::optional<bool>>();
        p.login ("demo@ondalure.test", "demo-password", [done] (bool ok, const juce::String&) { *done = ok; });
        ASSERT_TRUE (ondtest::runMessageLoopUntil ([done] { return done->has_value(); }, 15000));
        ondtest::settle (p);
        ASSERT_TRUE (p.signedIn());
        ondtest::internals (p).jobs.clock = &clock;

        // As the window wires its captcha panel to the workflow.
        view.live = &bench.live;
        // The engine reports statuses, stages, errors and captcha calls to the attached view.
        // TearDown detaches it because view is destroyed before bench, which owns the engine.
        bench.processor.engine().attach (view);
        view.overlay.onBrowserOpened = [this] { flow.captchaOpenedInBrowser(); };

        bench.chooseInstrument ("Electric Gtr");
        giveTake (SynthTakes::Content::band, 25.0);
    }

    void TearDown() override { bench.processor.engine().detach (view); }

    // Writes a synthetic take of the given content and length into part 0's recording file and
    // makes it the current take.
    void giveTake (SynthTakes::Content content, double seconds)
    {
        useTake (SynthTakes::write (bench.processor.partRecordingFile (0), content, seconds));
    }

    /** Makes `file` the take, its length measured as the window's waveform measures it. */
    void useTake (const juce::File& file)
    {
        // The file must be set before the thumbnail reload, since that reload reads the current
        // recording file.
        ondtest::internals (bench.processor).recordingFile = file;
        bench.processor.loadRecordThumbFromFile();
    }

    // Part 0's output folder, where a successful run leaves cover_clip.json and clip_ids.json.
    juce::File outFolder() const { return bench.processor.instanceDir().getChildFile ("p0/out"); }

    /** Runs the message loop until the pipeline is idle again (or two versions arrived and
        the generation job ended), noting every ring target seen on the way.
    */
    bool runPipeline (int timeoutMs = 60000)
    {
        const auto& busy = bench.live.busy;
        // The ring is sampled once per loop turn, and a value is added only when it differs from
        // the last one kept. The result is a short history that within() can search, though a
        // value held between two turns can be missed.
        return ondtest::runMessageLoopUntil ([&]
        {
            const auto ring = bench.live.rings.generate->load();
            if (rings.empty() || rings.back() != ring)
                rings.push_back (ring);
            // generating stays true after both versions are handed over until the stems workflow
            // plays the first one, which FakeStems never does. Without the size check, a
            // successful run would only end at the timeout.
            return ! busy.generateInFlight && (! busy.generating || stems.processed.size() == 2);
        }, timeoutMs);
    }

    // Searches every status sent during the test, not just the latest, because the pipeline moves
    // past each text quickly.
    bool sawStatus (const juce::String& text) const { return view.statuses.contains (text); }

    ondtest::GenerationPeer peer;
    ondtest::FastClock clock;
    ondtest::WorkflowBench bench { ondtest::offlineAddresses() };
    CaptchaView view;
    FakeStems stems;
    // Built from bench.context and stems, so both must be declared above it; peer comes first so
    // the service is running before anything talks to it.
    ond::GenerationFlow flow { bench.context, stems };
    // Accumulates across every runPipeline call in one test.
    std::vector<float> rings;
};

// True if at least one value lies in the inclusive range [lo, hi]; for example, {-1, 0.05, 0.5}
// with 0.02 to 0.12 matches on 0.05.
bool within (const std::vector<float>& values, float lo, float hi)
{
    return std::any_of (values.begin(), values.end(), [=] (float v) { return v >= lo && v <= hi; });
}
} // namespace

TEST_F (GenerationFlowTest, BandTakeBecomesTwoVersionsAndTheFirstIsSeparated)
{
    // generateClicked sets generating and sends "Playing..." before returning; the service calls
    // follow on the message loop.
    flow.generateClicked();
    EXPECT_TRUE (bench.live.busy.generating);
    EXPECT_EQ (view.statuses[0], "Playing...");
    ASSERT_TRUE (runPipeline());

    auto& live = bench.live;
    EXPECT_TRUE (sawStatus ("Checking vocals..."));
    // A band-only take passes the check, so the removal stage never runs.
    EXPECT_FALSE (sawStatus ("Removing vocals..."));
    EXPECT_EQ (view.stages.joinIntoString ("|"), "Playing...|Checking vocals...|Generating")
        << "each step is named for the running time beside it";
    EXPECT_TRUE (view.errors.isEmpty()) << view.errors.joinIntoString (", ");

    ASSERT_EQ (stems.processed.size(), 2u);
    EXPECT_EQ (stems.processed[0], std::make_pair (0, true)) << "the first version is separated and played";
    EXPECT_EQ (stems.processed[1], std::make_pair (1, false)) << "the second is prepared in the background";
    EXPECT_EQ (live.generatedVersions.size(), 2);
    EXPECT_EQ (live.genIds.size(), 2);
    // The version list and the clip ids start from the same first clip.
    EXPECT_EQ (live.generatedVersions[0], live.genIds[0]);
    EXPECT_EQ (live.activeVersion, 0);
    EXPECT_TRUE (live.generationClips.isArray());
    EXPECT_GE (live.serverVersionIndex[0], 0);
    EXPECT_TRUE (live.busy.generating) << "until the stems workflow plays the first version";

    // The ring ranges split by stage: 0.02 to 0.12 for the vocal check, 0.12 to 0.2 for vocal
    // removal (seen in the sung-take test), and 0.2 to 0.75 for generation.
    EXPECT_TRUE (within (rings, 0.02f, 0.12f)) << "the vocal check drives the ring";
    EXPECT_TRUE (within (rings, 0.2f, 0.75f)) << "then the generation";

    EXPECT_TRUE (outFolder().getChildFile ("cover_clip.json").existsAsFile());
    const auto ids = juce::JSON::parse (outFolder().getChildFile ("clip_ids.json"));
    EXPECT_EQ (ids.size(), 2);
    EXPECT_TRUE (bench.processor.instanceDir().getChildFile ("p0/aligned/probe_p0.wav").existsAsFile());
}

// The first run records the take's cover clip. A second run on an untouched take regenerates from
// that clip without the check, while a take with a newer modification time is checked again.
TEST_F (GenerationFlowTest, UnchangedTakeSkipsTheVocalCheckATouchedOneDoesNot)
{
    flow.startGenerate();
    ASSERT_TRUE (runPipeline());
    ASSERT_EQ (stems.processed.size(), 2u);

    const auto again = [this]
    {
        view.statuses.clear();
        stems.processed.clear();
        // FakeStems never plays the first version, so the flag that play would clear is reset here
        // before the next start.
        bench.live.busy.generating = false; // the stems workflow played the first version
        flow.startGenerate();
        return runPipeline();
    };

    ASSERT_TRUE (again());
    EXPECT_FALSE (sawStatus ("Checking vocals...")) << "regenerated from the cover clip";
    EXPECT_EQ (stems.processed.size(), 2u);

    // Putting the time three seconds ahead guarantees it differs from the stamp seen on the
    // earlier runs.
    bench.processor.takeFile().setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (3));
    ASSERT_TRUE (again());
    EXPECT_TRUE (sawStatus ("Checking vocals...")) << "a touched take is checked again";
    EXPECT_EQ (stems.processed.size(), 2u);
}

TEST_F (GenerationFlowTest, SungTakeWithBandGoesThroughVocalRemoval)
{
    // A take with voice over a band must go through removal, which adds a fourth stage between the
    // check and generation.
    giveTake (SynthTakes::Content::voiceAndBand, 22.0);
    flow.generateClicked();
    ASSERT_TRUE (runPipeline());

    EXPECT_TRUE (sawStatus ("Checking vocals..."));
    EXPECT_TRUE (sawStatus ("Removing vocals..."));
    EXPECT_EQ (view.stages.joinIntoString ("|"), "Playing...|Checking vocals...|Removing vocals...|Generating");
    EXPECT_TRUE (within (rings, 0.12f, 0.2f));
    EXPECT_EQ (stems.processed.size(), 2u);
}

// A voice-only take stops after the check with one confirmation and no generation. The ring is
// reset to -1, nothing is handed over and the credit balance is unchanged.
TEST_F (GenerationFlowTest, VocalsOnlyTakeEndsWithTheConfirmation)
{
    giveTake (SynthTakes::Content::voice, 21.0);
    const auto credits = peer.availableCredits();
    flow.generateClicked();
    ASSERT_TRUE (runPipeline());

    ASSERT_EQ (view.confirmations.size(), 1);
    EXPECT_TRUE (view.confirmations[0].contains ("voice only"));
    EXPECT_FALSE (bench.live.busy.generating);
    EXPECT_EQ (bench.live.rings.generate->load(), -1.0f);
    EXPECT_TRUE (view.errors.isEmpty());
    EXPECT_TRUE (stems.processed.empty());
    EXPECT_EQ (peer.availableCredits(), credits);
}

TEST_F (GenerationFlowTest, ButtonChecks)
{
    auto& w = view;
    auto& p = bench.processor;
    const auto credits = peer.availableCredits();

    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        const char* status;
        bool flash, pulse;
    };

    const auto usable = p.takeFile();
    // Each case starts from the usable state and breaks one thing. The click must disarm
    // recording, show exactly the case's single status, flash record or pulse the instrument as
    // listed, and never start the pipeline. The "tiny take" case sets the file without reloading
    // the thumbnail, while "19.9 s" goes through useTake so its measured length sits just under
    // the 20-second minimum.
    const Case cases[] = {
        { "stem job running", [&] { bench.live.busy.stemBusy = true; }, "Stem in progress - wait", false, false },
        { "signed out", [&] { ondtest::internals (p).loggedIn = false; }, "Sign in first", false, false },
        { "no take", [&] { ondtest::internals (p).recordingFile = p.instanceDir().getChildFile ("none.ogg"); }, "Record something first", true, false },
        { "tiny take", [&] { ondtest::internals (p).recordingFile = ondtest::writeSineWav (p.instanceDir().getChildFile ("tiny.wav"), 8000.0, 0.01, 440.0, 1); },
          "Record something first", true, false },
        { "19.9 s", [&] { useTake (ondtest::writeSineWav (p.instanceDir().getChildFile ("short.wav"), 8000.0, 19.9, 440.0, 1)); },
          "Recording must be at least 20 seconds", true, false },
        { "no instrument", [&] { bench.chooseInstrument ({}); }, "Pick an instrument first", false, true },
    };

    for (const auto& c : cases)
    {
        w.statuses.clear();
        w.recordFlashes = w.instrumentPulses = 0;
        bench.chooseInstrument ("Electric Gtr");
        bench.live.busy.stemBusy = false;
        ondtest::internals (p).loggedIn = true;
        useTake (usable);
        c.arrange();

        ondtest::internals (p).armed = true;
        flow.generateClicked();
        EXPECT_FALSE (ondtest::internals (p).armed.load()) << c.name << ": a recording stops first";
        EXPECT_EQ (w.statuses.joinIntoString ("|"), c.status) << c.name;
        EXPECT_EQ (w.recordFlashes, c.flash ? 1 : 0) << c.name;
        EXPECT_EQ (w.instrumentPulses, c.pulse ? 1 : 0) << c.name;
        EXPECT_FALSE (bench.live.busy.generating) << c.name;
    }

    useTake (usable);
    bench.chooseInstrument ("Electric Gtr");
    w.statuses.clear();

    // A job running: nothing at all.
    bench.live.busy.generateInFlight = true;
    flow.generateClicked();
    EXPECT_TRUE (w.statuses.isEmpty());
    bench.live.busy.generateInFlight = false;

    // With a result, the replacement is asked for; declining changes nothing.
    bench.live.generatedVersions = { "clip-a", "clip-b" };
    w.confirmAnswer = false;
    flow.generateClicked();
    EXPECT_EQ (w.confirmations, juce::StringArray ("This will replace your current result. Continue?"));
    EXPECT_FALSE (bench.live.busy.generating);
    EXPECT_EQ (bench.live.generatedVersions.size(), 2);
    EXPECT_EQ (peer.availableCredits(), credits);

    // 20 s is long enough: the pipeline starts.
    w.confirmAnswer = true;
    stems.processed.clear();
    flow.generateClicked();
    EXPECT_TRUE (bench.live.busy.generating);
    ASSERT_TRUE (runPipeline());
    EXPECT_EQ (stems.processed.size(), 2u);
}

TEST_F (GenerationFlowTest, ServiceFailuresReturnToIdleWithTheirTexts)
{
    auto& w = view;

    struct Case { const char* kind; const char* name; const char* error; bool creditsPrompt; };
    auto takeTime = juce::Time::getCurrentTime();

    // kind names the service call the peer fails, and name names how it fails. Refused credits
    // lead to the out-of-credits offer with no error text, a missing job id to the busy text, and
    // a failure to its own message. Every case must end idle, with the ring at -1 and nothing
    // handed over.
    for (const auto& c : { Case { "generate", "refuse_credits", nullptr, true },
                           Case { "vocal_probe", "refuse_credits", nullptr, true },
                           Case { "generate", "no_job_id", "The server is busy, please retry later", false },
                           Case { "generate", "fail", "simulated failure", false },
                           Case { "vocal_probe", "fail", "simulated failure", false },
                           Case { "vocal_probe", "no_job_id", "The server is busy, please retry later", false } })
    {
        w.errors.clear();
        w.outOfCreditsOffered = 0;
        peer.arm (c.kind, c.name);
        // An untouched take can skip the vocal check, as the unchanged-take test shows, and that
        // would keep the vocal_probe cases from reaching their armed failure.
        takeTime = takeTime + juce::RelativeTime::seconds (2.0); // a fresh take each time, however fast the cases run
        bench.processor.takeFile().setLastModificationTime (takeTime);
        flow.startGenerate();
        ASSERT_TRUE (runPipeline()) << c.name;

        EXPECT_EQ (w.outOfCreditsOffered, c.creditsPrompt ? 1 : 0) << c.kind << " " << c.name;
        EXPECT_EQ (w.errors.joinIntoString ("|"), c.error != nullptr ? c.error : "") << c.kind << " " << c.name;
        EXPECT_FALSE (bench.live.busy.generating);
        EXPECT_EQ (bench.live.rings.generate->load(), -1.0f);
        EXPECT_TRUE (stems.processed.empty());
    }
}

TEST_F (GenerationFlowTest, CaptchaSolvedInTheBrowser)
{
    // Built before the start so PATH already holds the script when the page is opened.
    SolvingBrowser browser;
    peer.arm ("generate", "captcha");
    flow.startGenerate();

    ASSERT_TRUE (ondtest::runMessageLoopUntil ([&] { return sawStatus ("Verify to continue"); }, 30000));
    EXPECT_TRUE (view.overlay.isVisible());
    const auto& statuses = view.statuses;
    // The browser status must come right after the panel status, with nothing in between.
    EXPECT_EQ (statuses.indexOf ("Verify in your browser to continue"), statuses.indexOf ("Verify to continue") + 1)
        << "the page went to the browser at once, and the status says so: " << statuses.joinIntoString (" / ");
    ASSERT_TRUE (runPipeline());

    // The full page address went to the browser, not an embedded form of it.
    EXPECT_TRUE (browser.opened.loadFileAsString().contains ("/captcha/"));
    EXPECT_FALSE (browser.opened.loadFileAsString().contains ("embed"));
    EXPECT_TRUE (sawStatus ("Generating"));
    EXPECT_EQ (browser.pages().size(), 1) << "the page is in the browser already: no second window";
    EXPECT_FALSE (view.overlay.isVisible());
    EXPECT_EQ (stems.processed.size(), 2u);
}

TEST_F (GenerationFlowTest, CaptchaCancelledEndsWithCancelledAndGivesCreditsBack)
{
    // Cancelling the captcha must end the run with the single error "cancelled" and restore the
    // credit balance taken for it.
    peer.arm ("generate", "captcha");
    const auto credits = peer.availableCredits();
    flow.startGenerate();
    ASSERT_TRUE (ondtest::runMessageLoopUntil ([&] { return view.overlay.isVisible(); }, 30000));

    flow.cancelCaptcha();
    EXPECT_FALSE (view.overlay.isVisible());
    ASSERT_TRUE (runPipeline());

    EXPECT_EQ (view.errors, juce::StringArray ("cancelled"));
    EXPECT_FALSE (bench.live.busy.generating);
    EXPECT_EQ (peer.availableCredits(), credits);
}

TEST_F (GenerationFlowTest, SwitchingPartsDuringTheVocalCheckLeavesThePipelineToItsPart)
{
    // The probe is slowed so a second part can be added and shown while the check is still
    // running.
    peer.arm ("vocal_probe", "slow", "2");
    flow.startGenerate();
    ASSERT_TRUE (ondtest::runMessageLoopUntil ([&] { return sawStatus ("Checking vocals..."); }, 20000));

    auto& engine = bench.processor.engine();
    engine.addPart();
    engine.showPart (1);
    // The pipeline finishes into part 0's session and folder; part 1 gets no versions, no busy
    // flag, no status and no p1 folder.
    ASSERT_TRUE (runPipeline());

    EXPECT_EQ (stems.processed.size(), 2u) << "both versions reached the first part";
    EXPECT_EQ (bench.live.generatedVersions.size(), 2);
    EXPECT_TRUE (engine.part (1).live.generatedVersions.isEmpty());
    EXPECT_FALSE (engine.part (1).live.busy.generating) << "the shown part's buttons are its own";
    EXPECT_FALSE (sawStatus ("Generating")) << "the shown part's status line is its own";
    // Part 0's own status still reached "Generating", though the view showing part 1 never
    // received it.
    EXPECT_EQ (bench.live.status.stage, "Generating");
    EXPECT_TRUE (outFolder().getChildFile ("cover_clip.json").exists());
    EXPECT_FALSE (bench.processor.instanceDir().getChildFile ("p1").exists());
}

TEST_F (GenerationFlowTest, UseVersionButtons)
{
    auto& live = bench.live;
    // With no versions yet, the button only asks for a take.
    flow.toggleGen (0);
    EXPECT_EQ (view.statuses, juce::StringArray ("Play something first"));

    live.generatedVersions = { "clip-a", "clip-b" };
    bench.chooseInstrument ("Piano");
    flow.toggleGen (1);
    ASSERT_EQ (stems.loaded.size(), 1u);
    EXPECT_EQ (stems.loaded[0], std::make_pair (1, juce::String ("Keyboards")));

    // The shown stem is this version's: the button leaves the in-sync comparison.
    ondtest::internals (bench.processor).inSync = true;
    live.loadedStemVersion = 0;
    bench.live.generatedView.previewActive = true;
    flow.toggleGen (0);
    EXPECT_FALSE (bench.processor.previewInSync());
    EXPECT_FALSE (bench.live.generatedView.previewActive);
    EXPECT_EQ (stems.loaded.size(), 1u);
}
