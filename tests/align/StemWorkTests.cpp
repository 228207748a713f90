/*
 * Runs StemAlignJob and StemRender on a synthetic take and version at 22050 Hz. It checks that
 * alignment places the stem within one hop, that a known region is cut without analysis, and that
 * an export carries the project lead as silence. It also checks that a failed render, including
 * one that runs out of file size, leaves the previous file byte for byte with no temporary file
 * beside it.
 */
#include "AlignFixtures.h"
#include "FileSizeLimit.h"

#include "align/StemAlignJob.h"
#include "align/StemRender.h"

#include <gtest/gtest.h>

namespace
{
using namespace ond;
using namespace ondtest;

constexpr double rate = 22050.0;
// 1024 samples at 22050 Hz, used as the placement tolerance.
constexpr double hop = 1024.0 / 22050.0;

// A version whose music is the take's, 6 s into it after other chords; the take starts with
// 1 s of silence before the musician plays. The stem shares the version's timeline.
struct TakeAndVersion
{
    juce::File dir = freshFolder ("stem-alignment");
    juce::AudioBuffer<float> music = chordSequence (rate, randomRoots (24, 5), 0.75);
    juce::File take, version;
    static constexpr double introSec = 6.0, leadSec = 1.0;

    TakeAndVersion()
    {
        // The take is the music after one second of silence, written as 16-bit.
        take = writeWav (dir.getChildFile ("take.wav"), withSilenceInFront (music, (int) (leadSec * rate)), rate, 16);

        // The music is placed 6 s into the mix, and the intro chords from a different seed then
        // overwrite the start of that lead.
        auto mix = withSilenceInFront (music, (int) (introSec * rate));
        const auto intro = chordSequence (rate, randomRoots (8, 77), 0.75);
        for (int ch = 0; ch < 2; ++ch)
            mix.copyFrom (ch, 0, intro, ch, 0, intro.getNumSamples());
        version = writeWav (dir.getChildFile ("version.wav"), mix, rate, 16);
    }

    StemAlignJob alignment() const
    {
        StemAlignJob a;
        a.recording = take;
        a.version = version;
        // The stem is the version file itself, so stem and version share one timeline.
        a.stem = version;
        a.out = dir.getChildFile ("aligned_v0_Bass_S.wav");
        return a;
    }
};

TEST (StemAlignJob, PlacesTheStemWithinOneHopAndCutsIt)
{
    TakeAndVersion t;
    const auto o = t.alignment().run();

    ASSERT_TRUE (o.result.ok) << o.result.message;
    EXPECT_TRUE (o.trimmed);
    // Sample 0 of the cut plays with sample 0 of the take: what counts is the offset between them.
    EXPECT_NEAR (o.result.genStartSec - o.result.recLeadSec, TakeAndVersion::introSec - TakeAndVersion::leadSec, hop);
    EXPECT_NEAR (o.result.recLeadSec, TakeAndVersion::leadSec, 4096 / rate) << "within one analysis frame of the onset";
    EXPECT_GE (o.result.confidence, StemAlignJob::minConfidence);

    const auto cut = readAudio (t.alignment().out);
    // The cut is the take's lead plus the matched region, in samples; for example, a 1 s lead and
    // a 4 s region give 110250.
    const auto expected = (o.result.recLeadSec + o.result.genEndSec - o.result.genStartSec) * rate;
    EXPECT_NEAR (cut.getNumSamples(), expected, 2.0);
}

TEST (StemAlignJob, AKnownRegionIsCutWithoutAnalysis)
{
    TakeAndVersion t;
    auto a = t.alignment();
    a.recording = t.dir.getChildFile ("no-take.wav"); // an analysis would fail without it
    a.hasRegion = true;
    a.regionStart = 6.0;
    a.regionEnd = 10.0;
    // A region of 6 s to 10 s with a 0.5 s lead gives 4.5 s, that is 99225 samples.
    a.regionLead = 0.5;

    const auto o = a.run();
    EXPECT_TRUE (o.result.ok);
    EXPECT_TRUE (o.trimmed);
    EXPECT_DOUBLE_EQ (o.result.confidence, 1.0);
    EXPECT_EQ (readAudio (a.out).getNumSamples(), (int) (4.5 * rate));

    // Reusing the job with the stem missing shows that the known-region path still reports a
    // failed trim.
    a.stem = t.dir.getChildFile ("missing-stem.wav");
    const auto failed = a.run();
    EXPECT_FALSE (failed.result.ok);
    EXPECT_EQ (failed.result.message, "trim failed");
}

// Renders 4 s of `source` from 6 s, shifted 250 ms earlier and unstretched, with `lead` seconds of
// silence in front.
StemRender renderOf (const juce::File& source, double lead)
{
    StemRender r;
    r.source = source;
    r.startSec = 6.0;
    r.lenSec = 4.0;
    r.shiftMs = -250.0;
    r.stretch = 1.0;
    r.leadSec = lead;
    return r;
}

TEST (StemRender, AFileForTheProjectStartCarriesTheTakesHostStartAsSilence)
{
    // The two times add, and a negative sum is clamped to zero.
    EXPECT_DOUBLE_EQ (StemRender::projectLead (12.5, 0.25), 12.75);
    EXPECT_DOUBLE_EQ (StemRender::projectLead (-3.0, -1.0), 0.0);

    TakeAndVersion t;
    const auto out = t.dir.getChildFile ("export.wav");
    ASSERT_TRUE (renderOf (t.version, StemRender::projectLead (12.5, 0.25)).renderTo (out));

    const auto audio = readAudio (out);
    // The silence is the 12.75 s lead plus the 0.25 s that the negative shift adds, 13 s or 286650
    // samples, followed by the 4 s region.
    const auto silent = (int) std::llround ((12.75 + 0.25) * rate);
    ASSERT_EQ (audio.getNumSamples(), silent + (int) (4.0 * rate));
    EXPECT_EQ (audio.getMagnitude (0, silent), 0.0f);
    EXPECT_GT (audio.getMagnitude (silent, (int) rate), 0.1f);
}

TEST (StemRender, AFailedExportLeavesThePreviousFileIntact)
{
    TakeAndVersion t;
    const auto out = t.dir.getChildFile ("exports/stem.wav");
    out.getParentDirectory().createDirectory();
    out.replaceWithText ("the previous export");

    EXPECT_FALSE (renderOf (t.dir.getChildFile ("gone.wav"), 0.0).renderTo (out));
    EXPECT_EQ (out.loadFileAsString(), "the previous export");
    // Exactly one entry is left in the export folder: the previous file.
    EXPECT_EQ (out.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories
                                                                   | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (out.getParentDirectory().findChildFiles (juce::File::findFiles, false, ".*").size(), 0)
        << "no temporary file is left behind";

    // The same destination still accepts a later successful render.
    EXPECT_TRUE (renderOf (t.version, 0.0).renderTo (out));
    EXPECT_GT (readAudio (out).getNumSamples(), 0);
}

TEST (StemRender, ARenderTheDiskCannotHoldFailsAndKeepsTheUsersRender)
{
    TakeAndVersion t;
    const auto out = t.dir.getChildFile ("p0/aligned/adjusted_v0_Bass_S.wav");
    ASSERT_TRUE (renderOf (t.version, 0.0).renderTo (out)); // the render the part refers to
    juce::MemoryBlock before;
    out.loadFileAsData (before);

    // Room for half the file, or for all of it but the last buffer (every write is accepted
    // and only the final flush meets the full disk).
    for (const auto room : { before.getSize() / 2, before.getSize() - 100 })
    {
        SCOPED_TRACE (juce::String ((juce::int64) room) + " bytes of room");

        {
            // The limit holds only for this scope and is lifted before the file is read back.
            const FileSizeLimit full ((rlim_t) room);
            ASSERT_TRUE (full.isApplied());
            // A 0.01 s lead makes the new render's bytes differ from the kept one, so the equality
            // below shows that the old file survived.
            EXPECT_FALSE (renderOf (t.version, 0.01).renderTo (out)) << "a failed write is no success";
        }

        juce::MemoryBlock after;
        out.loadFileAsData (after);
        EXPECT_TRUE (after == before) << "the previous render stays whole";
        EXPECT_EQ (out.getParentDirectory().findChildFiles (juce::File::findFiles, false, ".*").size(), 0)
            << "no temporary file is left behind";
    }
}
} // namespace
