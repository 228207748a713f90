/*
 * Drives the alignment and export flows with a recorded take and a generated version that shares
 * its music at a known offset. It checks the found offset, how re-renders are coalesced, the
 * cache, sample-exact host-synced playback, exports that keep the old file on failure, overwrite
 * confirmation and drag-out files. Each test starts a flow, then waits in settled until no
 * alignment, render, export or drag staging is in flight before reading statuses and files.
 */
#include "ProcessorInternals.h"
#include "FakeWorkflowView.h"
#include "ScriptedPlayHead.h"
#include "TestEnvironment.h"
#include "align/AlignFixtures.h"

#include "align/AlignNames.h"
#include "engine/workflows/AlignmentFlow.h"
#include "engine/workflows/ExportFlow.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondtest;

constexpr double rate = 22050.0;
// One analysis hop of 1024 samples, about 46 ms, used as the tolerance for the found offset.
constexpr double hop = 1024.0 / 22050.0;

/** A take, and a version whose music is the take's 6 s in after other chords; the Max-quality
    stem shares the version's timeline. The take starts with 1 s of silence. */
struct AlignmentScene : ::testing::Test
{
    // Members initialise in declaration order. The references and both flows read bench, and
    // exports takes alignment, so this order must stay.
    WorkflowBench bench { offlineAddresses() };
    OndalureAudioProcessor& processor = bench.processor;
    FakeWorkflowView& window = bench.window;
    ond::LiveSession& live = bench.live;
    ond::AlignmentFlow alignment { bench.context };
    ond::ExportFlow exports { bench.context, alignment };
    juce::File dir = freshFolder ("alignment-flow");
    juce::AudioBuffer<float> music = chordSequence (rate, randomRoots (24, 5), 0.75);
    static constexpr double introSec = 6.0, leadSec = 1.0;
    juce::File revealed;

    void SetUp() override
    {
        const auto take = withSilenceInFront (music, (int) (leadSec * rate));
        ondtest::internals (processor).recordingFile = writeWav (dir.getChildFile ("take.wav"), take, rate, 16);

        // The version is the music after 6 s of silence, with its start then overwritten by eight
        // other chords, so the music enters at 6 s here against 1 s in the take.
        auto mix = withSilenceInFront (music, (int) (introSec * rate));
        const auto intro = chordSequence (rate, randomRoots (8, 77), 0.75);
        for (int ch = 0; ch < 2; ++ch)
            mix.copyFrom (ch, 0, intro, ch, 0, intro.getNumSamples());

        live.generatedVersions = { writeWav (dir.getChildFile ("version.wav"), mix, rate, 16).getFullPathName() };
        // The stem is the same mix at half gain, on the version's timeline.
        mix.applyGain (0.5f);
        live.loadedStemFile = writeWav (dir.getChildFile ("suno_bass.wav"), mix, rate, 16);
        live.loadedStemInstrument = "Bass";
        live.loadedStemVersion = 0;
        live.loadedFromSuno = true;
        // The take's host start, 12.5 s, which exports and drags pad with 275,625 silent samples
        // at 22050 Hz.
        ondtest::internals (processor).recStartSec = 12.5;
        // Captures the revealed file instead of showing it.
        exports.reveal = [this] (const juce::File& f) { revealed = f; };
    }

    bool settled()
    {
        return runMessageLoopUntil ([this]
        {
            // Allows up to 20 s for every busy flag to clear and the drag offer to stop staging.
            return ! live.busy.aligning && ! live.busy.renderInFlight && ! live.busy.exportInFlight
                   && ! alignment.dragOffer.isStaging();
        }, 20000);
    }

    void alignStem()
    {
        alignment.alignLoadedStemAndSync();
        ASSERT_TRUE (settled());
        ASSERT_TRUE (window.statuses.size() > 0 && window.statuses.strings.getLast().startsWith ("Aligned @"))
            << window.statuses.joinIntoString (" / ");
    }

    int statusesStartingWith (const juce::String& prefix) const
    {
        int n = 0;
        for (const auto& s : window.statuses)
            n += s.startsWith (prefix) ? 1 : 0;
        return n;
    }
};

TEST_F (AlignmentScene, AlignsAMaxQualityStemWithinOneHopAndPlaysItInSync)
{
    alignStem();

    // The music sits at 6 s in the version and 1 s in the take, so start minus lead must be 5 s
    // within one hop.
    EXPECT_NEAR (live.alignStartSec - live.alignLeadSilence, introSec - leadSec, hop);
    EXPECT_TRUE (processor.previewInSync());
    EXPECT_EQ (live.genSource, 3);
    EXPECT_EQ (juce::File (live.alignedStemFile),
               processor.instanceDir().getChildFile ("p0/aligned/aligned_v0_Bass_S.wav"));
    EXPECT_TRUE (juce::File (live.alignedStemFile).existsAsFile());
    EXPECT_EQ (live.alignAdjustedFile, live.alignedStemFile);
    ASSERT_EQ (live.alignCache.count ("0|S|Bass"), 1u);
    EXPECT_EQ (live.alignCache.at ("0|S|Bass").aligned, live.alignedStemFile);
}

TEST_F (AlignmentScene, AKnownRegionIsCutWithoutAnalysisAndReportedWithFullConfidence)
{
    // A saved region of 5 to 9 s with 1 s of lead for version 0 is used as is. The status
    // therefore reports confidence 1.00, and the region's start and length carry over.
    live.verRegionStart[0] = 5.0;
    live.verRegionEnd[0] = 9.0;
    live.verLeadSilence[0] = 1.0;
    alignment.alignLoadedStemAndSync();
    ASSERT_TRUE (settled());
    EXPECT_TRUE (window.statuses.strings.getLast().contains (", conf 1.00 - playing both, drag to compare"));
    EXPECT_DOUBLE_EQ (live.alignStartSec, 5.0);
    EXPECT_DOUBLE_EQ (live.alignLenSec, 4.0);
}

TEST_F (AlignmentScene, MissingInputsFailWithTheirStatus)
{
    live.loadedStemFile = dir.getChildFile ("gone.wav");
    alignment.alignLoadedStemAndSync();
    EXPECT_EQ (window.statuses.strings.getLast(), "Align failed");

    // The stem now exists, but the version file is gone and no region is saved. This path must
    // fail and still clear the aligning flag.
    live.loadedStemFile = juce::File (live.generatedVersions[0]);
    live.generatedVersions = { dir.getChildFile ("missing-version.wav").getFullPathName() };
    alignment.alignLoadedStemAndSync();
    EXPECT_EQ (window.statuses.strings.getLast(), "Cannot align upgrade (no saved region)");
    EXPECT_FALSE (live.busy.aligning);
}

TEST_F (AlignmentScene, ShiftAndStretchEditsReRenderOnceMoreForAnyNumberOfCommits)
{
    alignStem();
    const auto before = readAudio (juce::File (live.alignedStemFile)).getNumSamples();

    live.offsetMs = 120.0;
    alignment.previewAdjustment();
    EXPECT_TRUE (live.generatedView.previewActive);
    // Previewing applies the shift as 0.12 s without rendering.
    EXPECT_DOUBLE_EQ (live.generatedView.previewShiftSec, 0.12);

    // Six commits must produce only two 'Adjusting: ' statuses: the first render and one more for
    // everything committed after it started.
    for (int i = 0; i < 6; ++i)
        alignment.reRenderAligned();

    live.stretch = 1.25; // the queued render takes the values of its own start
    ASSERT_TRUE (settled());

    EXPECT_EQ (statusesStartingWith ("Adjusting: "), 2);
    EXPECT_EQ (window.statuses.strings.getLast(), "Adjust: shift 120ms  stretch x1.250");
    const auto adjusted = juce::File (live.alignAdjustedFile);
    EXPECT_EQ (adjusted, processor.instanceDir().getChildFile ("p0/aligned/adjusted_v0_Bass_S.wav"));
    EXPECT_EQ (live.bottomFile, live.alignAdjustedFile);
    // A positive shift reads the region 120 ms later, with the same length.
    EXPECT_NEAR (readAudio (adjusted).getNumSamples(), (before - live.alignLeadSilence * rate) * 1.25
                                                           + live.alignLeadSilence * rate, 0.02 * rate);
    EXPECT_DOUBLE_EQ (live.alignCache.at ("0|S|Bass").shiftMs, 120.0);
}

TEST_F (AlignmentScene, AFailedRenderIsReportedAndTheCleanUpSparesARenderInFlight)
{
    alignStem();
    live.offsetMs = -40.0;
    alignment.reRenderAligned();
    // The clean-up runs while the render writes: the claim keeps the file, so it lands.
    alignment.cleanupTransients();
    ASSERT_TRUE (settled());
    EXPECT_EQ (window.statuses.strings.getLast(), "Adjust: shift -40ms  stretch x1.000");

    // Replacing the source with text makes the next render fail.
    juce::File (live.alignSource).replaceWithText ("no audio");
    alignment.reRenderAligned();
    ASSERT_TRUE (settled());
    EXPECT_EQ (window.statuses.strings.getLast(), "Adjust render failed");
}

TEST_F (AlignmentScene, TheCacheRestoresAnAlignmentWithoutNewWork)
{
    alignStem();
    live.offsetMs = -40.0;
    live.stretch = 1.002;
    alignment.saveAlignToCache();
    const auto aligned = live.alignedStemFile;
    const auto start = live.alignStartSec;

    // Another stem is shown, then this one again.
    live.loadedFromSuno = false;
    // With that flag off the lookup misses, which resets the aligned file and the offset.
    alignment.loadAlignFromCache();
    EXPECT_TRUE (live.alignedStemFile.isEmpty());
    EXPECT_DOUBLE_EQ (live.offsetMs, 0.0);

    live.loadedFromSuno = true;
    const auto statuses = window.statuses.size();
    alignment.loadAlignFromCache();
    EXPECT_EQ (live.alignedStemFile, aligned);
    EXPECT_DOUBLE_EQ (live.alignStartSec, start);
    EXPECT_DOUBLE_EQ (live.offsetMs, -40.0);
    EXPECT_DOUBLE_EQ (live.stretch, 1.002);
    // Entering compare with the cached file must not start an alignment, so no status is added.
    alignment.enterSyncCompare (juce::File (aligned), false);
    EXPECT_FALSE (live.busy.aligning);
    EXPECT_EQ (window.statuses.size(), statuses) << "no alignment ran";
}

TEST_F (AlignmentScene, TheAdjustedStemPlaysHostSyncedFromTheTakesStartSampleExact)
{
    ScriptedPlayHead head;
    processor.setPlayHead (&head);
    // Prepared at the take's rate with 512-sample blocks and host sync on. The wait below for one
    // stem slot and an idle pool makes sure the adjusted stem is loaded before playback.
    processor.prepareToPlay (rate, 512);
    ondtest::internals (processor).dawSync = true;
    alignStem();
    live.offsetMs = 50.0;
    alignment.reRenderAligned();
    ASSERT_TRUE (settled());
    ASSERT_TRUE (runMessageLoopUntil ([this]
    {
        return ondtest::internals (processor).dawStems.slots().size() == 1 && ondtest::internals (processor).pool.getNumJobs() == 0;
    }));

    // Two seconds of host time from 1 s before the take's start.
    const auto stem = readAudio (juce::File (live.alignAdjustedFile));
    head.playing = true;
    head.seconds = processor.takeStartSec() - 1.0;
    juce::AudioBuffer<float> out (2, (int) (2.0 * rate));
    juce::MidiBuffer midi;
    // 86 blocks cover 44,032 of the 44,100 samples. The last 68 are never written, and the check
    // below stops 512 samples short of the end.
    for (int offset = 0; offset + 512 <= out.getNumSamples(); offset += 512)
    {
        juce::AudioBuffer<float> io (2, 512);
        io.clear();
        processor.processBlock (io, midi);
        head.advance (512, rate);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, offset, io, ch, 0, 512);
    }

    const int entry = (int) rate; // the take's start
    // getMagnitude over samples 0 to entry checks that the second before the take's start is
    // silent.
    EXPECT_EQ (out.getMagnitude (0, entry), 0.0f);
    int mismatches = 0;
    for (int i = entry; i < out.getNumSamples() - 512; ++i)
        mismatches += out.getSample (0, i) != stem.getSample (0, i - entry) ? 1 : 0;
    EXPECT_EQ (mismatches, 0);
    // Detaches the play head before head leaves scope.
    processor.setPlayHead (nullptr);
}

TEST_F (AlignmentScene, ExportStartsAtTheProjectStartAndReplacesOnlyOnSuccess)
{
    alignStem();
    const auto target = dir.getChildFile ("exports/song_Bass_Stem.wav");
    target.getParentDirectory().createDirectory();
    target.replaceWithText ("the previous export");

    exports.exportTo (target);
    ASSERT_TRUE (settled());
    EXPECT_EQ (revealed, target);
    EXPECT_TRUE (window.statuses.strings.getLast().startsWith ("Exported song_Bass_Stem.wav - drag it"));

    const auto file = readAudio (target);
    const auto aligned = readAudio (juce::File (live.alignedStemFile));
    const int host = (int) std::llround (12.5 * rate);
    // The export is 275,625 samples of silence followed by the aligned stem, so its length is
    // their sum.
    ASSERT_EQ (file.getNumSamples(), host + aligned.getNumSamples());
    EXPECT_EQ (file.getMagnitude (0, host), 0.0f);
    int mismatches = 0;
    for (int i = 0; i < aligned.getNumSamples(); ++i)
        mismatches += file.getSample (0, host + i) != aligned.getSample (0, i) ? 1 : 0;
    EXPECT_EQ (mismatches, 0) << "the adjusted stem after the take's host start";

    // A failed render leaves the file as it was.
    juce::MemoryBlock before, after;
    target.loadFileAsData (before);
    // A source that is no longer audio makes the second export fail, and the target must keep its
    // earlier bytes.
    juce::File (live.alignSource).replaceWithText ("no audio");
    exports.exportTo (target);
    ASSERT_TRUE (settled());
    EXPECT_EQ (window.statuses.strings.getLast(), "Export failed.");
    target.loadFileAsData (after);
    EXPECT_EQ (after, before);
}

TEST_F (AlignmentScene, AChosenNameThatBecomesAnExistingWavFileIsConfirmedFirst)
{
    alignStem();
    const auto existing = dir.getChildFile ("take.wav"); // the recording, written in SetUp
    window.confirmAnswer = false;

    // exportChosenFile adds .wav, so 'take' names the existing recording and asks first; declining
    // starts nothing.
    exports.exportChosenFile (dir.getChildFile ("take"));
    EXPECT_EQ (window.confirmations, juce::StringArray ({ "\"take.wav\" already exists. Replace it?" }));
    EXPECT_FALSE (live.busy.exportInFlight);

    // A name with no existing file is exported without another question.
    exports.exportChosenFile (dir.getChildFile ("fresh"));
    ASSERT_TRUE (settled());
    EXPECT_TRUE (dir.getChildFile ("fresh.wav").existsAsFile());
    EXPECT_EQ (window.confirmations.size(), 1);
}

TEST_F (AlignmentScene, TheDragOffersTheStemLinedUpWithTheProjectStartAndItSurvivesTheCleanUps)
{
    alignStem();
    const auto offered = exports.dragOutFile();
    ASSERT_TRUE (offered.existsAsFile());
    EXPECT_EQ (offered.getFileName(), "Bass V1 High Quality.wav");
    EXPECT_TRUE (offered.isAChildOf (processor.instanceDir()));

    const auto file = readAudio (offered);
    const auto aligned = readAudio (juce::File (live.alignedStemFile));
    EXPECT_EQ (file.getNumSamples(), (int) std::llround (12.5 * rate) + aligned.getNumSamples());

    const auto second = exports.dragOutFile();
    EXPECT_NE (second, offered) << "each drag gets a file of its own";

    // Transient clean-up, clearing the first part record and collecting the instance folder must
    // all leave the offered files in place.
    alignment.cleanupTransients();
    processor.partRecords()[0] = {};
    processor.gcInstanceDir();
    EXPECT_TRUE (offered.existsAsFile());
    EXPECT_TRUE (second.existsAsFile());
}

TEST_F (AlignmentScene, AnEditMakesTheDragWaitForItsNewRender)
{
    alignStem();
    live.offsetMs = 80.0;
    alignment.previewAdjustment();
    // An edit after alignment leaves no file to drag until its render is staged.
    EXPECT_EQ (exports.dragOutFile(), juce::File()) << "the staged file showed the old correction";
    EXPECT_TRUE (alignment.dragOffer.isStaging()) << "the drag asked for a new one";

    alignment.reRenderAligned();
    ASSERT_TRUE (settled());
    const auto offered = exports.dragOutFile();
    ASSERT_TRUE (offered.existsAsFile());
    const auto adjusted = readAudio (juce::File (live.alignAdjustedFile));
    // After the re-render, the offered file pads the adjusted stem, not the aligned one, to the
    // project start.
    EXPECT_EQ (readAudio (offered).getNumSamples(), (int) std::llround (12.5 * rate) + adjusted.getNumSamples());
}
} // namespace
