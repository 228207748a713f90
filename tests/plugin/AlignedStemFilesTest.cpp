// A moved project brings only its stems' source: the aligned stem and its Shift / Stretch
// render are made again, inside the part's aligned folder only, and the host plays them
// without a window.

#include "ProcessorInternals.h"
#include "TestEnvironment.h"
#include "align/StemRender.h"
#include "plugin/AlignedStemFiles.h"
#include "plugin/DawStems.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Each test gets a temporary folder holding a 2 s, 110 Hz sine at p0/stems/bass.wav as the align
// source, plus the part's aligned folder p0/aligned.
struct AlignedStemFiles : ::testing::Test
{
    // Builds a valid part aligned over 1 s of the source from 0.25 s, with the given shift and
    // stretch; the two files only name where the aligned stem and its render belong.
    ond::UiSession partWith (const juce::File& aligned, const juce::File& adjusted, double shiftMs, double stretch)
    {
        ond::UiSession s;
        s.valid = true;
        s.alignSource = source;
        s.alignedStemFile = aligned;
        s.alignAdjustedFile = adjusted;
        s.alignStartSec = 0.25;
        s.alignLenSec = 1.0;
        s.offsetMs = shiftMs;
        s.stretch = stretch;
        return s;
    }

    // Members initialise in declaration order, so dir exists before folder and source are derived
    // from it.
    const juce::File dir = juce::File::createTempFile ("aligned-stems");
    const juce::File folder = dir.getChildFile ("p0/aligned");
    const juce::File source = ondtest::writeSineWav (dir.getChildFile ("p0/stems/bass.wav"), 44100.0, 2.0, 110.0);

    ~AlignedStemFiles() override { dir.deleteRecursively(); }
};

TEST_F (AlignedStemFiles, MakesWhatIsMissingOnlyInsideThePartsAlignedFolder)
{
    const auto aligned = folder.getChildFile ("aligned_v1_Bass_L.wav"), adjusted = folder.getChildFile ("adjusted_v1_Bass_L.wav");
    const auto outside = dir.getChildFile ("elsewhere/adjusted.wav");

    struct Case { const char* what; juce::File aligned, adjusted; double shiftMs, stretch; juce::File plays; bool alignedMade, adjustedMade; };

    // Shift 25 ms with stretch 1.004 makes both files and plays the render. No correction makes no
    // render and plays the aligned stem. A render named outside is not made, so the aligned stem
    // plays. An aligned stem named outside is not made, yet the render is and plays.
    for (const auto& c : { Case { "shifted and stretched", aligned, adjusted, 25.0, 1.004, adjusted, true, true },
                           Case { "no correction: no render", aligned, adjusted, 0.0, 1.0, aligned, true, false },
                           Case { "a render named outside", aligned, outside, 25.0, 1.0, aligned, true, false },
                           Case { "an aligned stem named outside", outside, adjusted, 25.0, 1.0, adjusted, false, true } })
    {
        SCOPED_TRACE (c.what);
        // Both folders are removed first, so whatever exists afterwards was made by this case
        // alone.
        folder.deleteRecursively();
        outside.getParentDirectory().deleteRecursively();
        const auto part = partWith (c.aligned, c.adjusted, c.shiftMs, c.stretch);

        // With neither file on disk every case starts out missing.
        EXPECT_TRUE (ond::alignedStemsMissing (part));
        EXPECT_EQ (ond::recreateAlignedStems (part, folder), c.plays);
        EXPECT_EQ (aligned.existsAsFile(), c.alignedMade);
        EXPECT_EQ (adjusted.existsAsFile(), c.adjustedMade);
        // Nothing may be created outside the part's aligned folder, whatever path the part names.
        EXPECT_FALSE (outside.getParentDirectory().exists());
    }
}

TEST_F (AlignedStemFiles, TheRenderMadeAgainIsTheOneTheUserMade)
{
    const auto adjusted = folder.getChildFile ("adjusted_v1_Bass_L.wav");
    const auto part = partWith (folder.getChildFile ("aligned_v1_Bass_L.wav"), adjusted, -40.0, 0.98);

    // The same correction rendered directly stands for the render the user made, for a
    // byte-for-byte comparison with the one made again.
    ond::StemRender render;
    render.source = source;
    render.startSec = part.alignStartSec;
    render.lenSec = part.alignLenSec;
    render.shiftMs = part.offsetMs;
    render.stretch = part.stretch;
    const auto original = dir.getChildFile ("original.wav");
    ASSERT_TRUE (render.renderTo (original));

    ASSERT_EQ (ond::recreateAlignedStems (part, folder), adjusted);
    juce::MemoryBlock made, before;
    adjusted.loadFileAsData (made);
    original.loadFileAsData (before);
    EXPECT_TRUE (made == before);
    // Once the render exists the part no longer counts as missing.
    EXPECT_FALSE (ond::alignedStemsMissing (part));
}

TEST_F (AlignedStemFiles, ARestoredProcessorPlaysTheRenderWithoutAWindow)
{
    OndalureAudioProcessor processor { ondtest::offlineAddresses() };
    processor.prepareToPlay (44100.0, 512);
    const auto part0 = processor.partFolder (0).getChildFile ("aligned");
    const auto stem = ondtest::writeSineWav (processor.partFolder (0).getChildFile ("stems/bass.wav"), 44100.0, 2.0, 110.0);

    auto& part = processor.partRecords()[0];
    // The part record is replaced in place and pointed at a source inside the processor's own part
    // folder.
    part = partWith (part0.getChildFile ("aligned_v1_Bass_L.wav"), part0.getChildFile ("adjusted_v1_Bass_L.wav"), 25.0, 1.0);
    part.alignSource = stem;
    part.recStartSec = 1.0;
    processor.rebuildDawStems();

    // The DAW stems are rebuilt asynchronously, so the message loop runs for up to 10 s until at
    // least one appears; no editor is ever created.
    ASSERT_TRUE (ondtest::runMessageLoopUntil ([&] { return ! ondtest::internals (processor).dawStems.empty(); }, 10000));
    EXPECT_TRUE (part.alignAdjustedFile.existsAsFile());
    processor.releaseResources();
}

TEST_F (AlignedStemFiles, AMovedProjectPlaysWhateverTheOrderOfTheHostsCalls)
{
    // A project whose part brings only the source of its aligned stem and render.
    juce::MemoryBlock state;
    juce::File alignedFolder;

    {
        // The first processor only produces the saved state; it is destroyed at the end of the
        // block, before any restore case runs.
        OndalureAudioProcessor a { ondtest::offlineAddresses() };
        alignedFolder = a.partFolder (0).getChildFile ("aligned");
        auto& part = a.partRecords()[0];
        part = partWith (alignedFolder.getChildFile ("aligned_v1_Bass_L.wav"),
                         alignedFolder.getChildFile ("adjusted_v1_Bass_L.wav"), 25.0, 1.0);
        // Only the source is written; the aligned stem and render are named in the state but never
        // made.
        part.alignSource = ondtest::writeSineWav (a.partFolder (0).getChildFile ("stems/bass.wav"), 44100.0, 2.0, 110.0);
        part.recStartSec = 1.0;
        a.getStateInformation (state);
    }

    using Call = std::function<void (OndalureAudioProcessor&)>;
    // The host's calls are wrapped as callables so each case can list them in its own order;
    // prepare is a factory taking the rate.
    const Call restore = [&state] (OndalureAudioProcessor& p) { p.setStateInformation (state.getData(), (int) state.getSize()); };
    const auto prepare = [] (double rate) { return Call ([rate] (OndalureAudioProcessor& p) { p.prepareToPlay (rate, 512); }); };
    const Call release = [] (OndalureAudioProcessor& p) { p.releaseResources(); };

    struct Case { const char* order; std::vector<Call> calls; double rate; };

    // In every case the last prepare sets the expected rate, so 44.1 then 48 kHz expects playback
    // at 48 kHz.
    for (const auto& c : { Case { "restore, prepare at 48 kHz", { restore, prepare (48000.0) }, 48000.0 },
                           Case { "prepare at 48 kHz, restore", { prepare (48000.0), restore }, 48000.0 },
                           Case { "restore, prepare at 48 kHz twice", { restore, prepare (48000.0), prepare (48000.0) }, 48000.0 },
                           Case { "restore, release, prepare at 96 kHz", { restore, release, prepare (96000.0) }, 96000.0 },
                           Case { "restore, prepare at 44.1 then 48 kHz", { restore, prepare (44100.0), prepare (48000.0) }, 48000.0 },
                           Case { "prepare, restore, release, prepare again", { prepare (44100.0), restore, release, prepare (44100.0) }, 44100.0 } })
    {
        SCOPED_TRACE (c.order);
        // Deleting the aligned folder means the restore has to make the files again from the
        // source.
        alignedFolder.deleteRecursively(); // as on another machine: made again by the restore

        OndalureAudioProcessor b { ondtest::offlineAddresses() };

        for (const auto& call : c.calls)
            call (b);

        // The render's path is read after the calls, since the restore sets it.
        const auto adjusted = b.partRecords()[0].alignAdjustedFile;
        const auto playsAtHostRate = [&]
        {
            const auto slots = ondtest::internals (b).dawStems.slots();
            // A stream opened from the render at the case's rate serves as the reference; equal
            // lengths show the single slot was opened at the host's last rate.
            const auto expected = adjusted.existsAsFile() ? ond::openStemForHost (adjusted, c.rate) : nullptr;
            return slots.size() == 1 && expected != nullptr
                   && slots.front().stream->length() == expected->length();
        };

        EXPECT_TRUE (ondtest::runMessageLoopUntil (playsAtHostRate, 10000));
        b.releaseResources();
    }
}
} // namespace
