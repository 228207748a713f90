/*
 * Runs the aligner end to end on synthetic chord audio written as WAV: a recording cut from a
 * generated stem at a known lag must come back at that lag, and the widened search, the tie rule,
 * lead measurement, silent, short and missing inputs and the log line are each checked. Chroma
 * features are also compared between the same music at other rates and channel counts. Lags count
 * hops of 1024 samples at 22050 Hz, and a frame spans 4096 samples.
 */
#include "AlignFixtures.h"

#include "align/AlignLog.h"
#include "align/AudioAligner.h"
#include "align/ChromaFeatures.h"
#include "align/LagSearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

namespace
{
using ond::AudioAligner;
using namespace ondtest;

constexpr double analysisRate = 22050.0;
// One hop is about 0.0464 s, the value the log prints as hop.
constexpr double hop = 1024.0 / 22050.0;

// Chords of 0.75 s at the analysis rate.
juce::AudioBuffer<float> chords (int count, juce::int64 seed, int channels = 2, double rate = analysisRate)
{
    return chordSequence (rate, randomRoots (count, seed), 0.75, channels);
}

juce::String lastLogLine()
{
    juce::StringArray lines;
    lines.addLines (ond::alignLogFile().loadFileAsString());
    lines.removeEmptyStrings();
    // The last non-empty line is the entry of the latest align call; StringArray gives an empty
    // string for index -1 of an empty log.
    return lines[lines.size() - 1];
}

TEST (Align, FindsAChordSequenceAtItsLag)
{
    const auto dir = freshFolder ("known-lag");
    const auto gen = chords (60, 1);
    const int lag = 200;
    // 45 s of chords; the 15 s recording starts 200 hops, about 9.29 s, into the stem.
    const auto rec = slice (gen, lag * 1024, (int) (15 * analysisRate));

    const auto r = AudioAligner::align (writeWav (dir.getChildFile ("rec.wav"), rec, analysisRate),
                                        writeWav (dir.getChildFile ("gen.wav"), gen, analysisRate));

    // Confidence lands near 1 because the recording is an exact slice of the stem.
    ASSERT_TRUE (r.ok) << r.message;
    EXPECT_EQ (r.bestLag, lag);
    EXPECT_FALSE (r.widened);
    // genStartSec is exactly lag times hop, with no rounding to samples.
    EXPECT_DOUBLE_EQ (r.genStartSec, lag * hop);
    EXPECT_NEAR (r.genEndSec - r.genStartSec, 15.0, 0.2);
    EXPECT_GT (r.confidence, 0.99);
    EXPECT_DOUBLE_EQ (r.tempoRatio, 1.0);
    EXPECT_DOUBLE_EQ (r.recLeadSec, 0.0);
    EXPECT_TRUE (r.message.isEmpty());
}

TEST (Align, WidenedSearchFindsAMatchThirtySecondsIn)
{
    // The intro uses the same key as the matching part, so the window holds a plausible false peak.
    const auto dir = freshFolder ("widened");
    const int lag = 646; // 646 hops, just under 30 s
    // The intro comes from another chord list and overwrites the silent front, so the stem is
    // intro then body.
    const auto intro = slice (chords (45, 7), 0, lag * 1024);
    const auto body = chords (30, 8);
    auto gen = withSilenceInFront (body, lag * 1024);
    for (int ch = 0; ch < 2; ++ch)
        gen.copyFrom (ch, 0, intro, ch, 0, intro.getNumSamples());

    // The recording is the body's first 20 s, so the true match lies at lag 646.
    const auto r = AudioAligner::align (writeWav (dir.getChildFile ("rec.wav"), slice (body, 0, (int) (20 * analysisRate)), analysisRate),
                                        writeWav (dir.getChildFile ("gen.wav"), gen, analysisRate));

    ASSERT_TRUE (r.ok) << r.message;
    EXPECT_EQ (r.bestLag, lag);
    EXPECT_TRUE (r.widened);
    EXPECT_GT (r.confidence, 0.99);

    // The window alone offers a false match above 0.5: searching the full range only for weak
    // window matches would have returned it.
    const auto recFrames = ond::computeChroma (dir.getChildFile ("rec.wav")).frames;
    // A window and maximum lag of 431 hops, about 20 s, restrict the search to the range the log
    // reports as Wlag.
    const auto windowOnly = ond::searchBestLag (recFrames, 0, (int) recFrames.size(),
                                                ond::computeChroma (dir.getChildFile ("gen.wav")).frames, 431, 431);
    EXPECT_GE (windowOnly.score, 0.5);
    EXPECT_LT (windowOnly.bestLag, 431);

    const auto line = lastLogLine().toStdString();
    EXPECT_NE (line.find (" Wlag=431 (widened) bestLag=646 start=30.00s"), std::string::npos) << line;
}

TEST (Align, IdenticalMatchesChooseTheSmallerLag)
{
    // The stem repeats a phrase of exactly 256 hops three times, so the recording's frames
    // match bit for bit at lags 5, 261 and 517.
    const auto dir = freshFolder ("tie");
    // Exactly 256 hops, so every copy starts on a hop boundary and yields identical frames.
    const int periodSamples = 256 * 1024;
    const auto phrase = slice (chords (16, 3), 0, periodSamples);
    juce::AudioBuffer<float> gen (2, 3 * periodSamples);
    for (int k = 0; k < 3; ++k)
        for (int ch = 0; ch < 2; ++ch)
            gen.copyFrom (ch, k * periodSamples, phrase, ch, 0, periodSamples);

    // Cut from the second copy at hop 261, so lag 5 is reached only by preferring the smallest of
    // the equal lags.
    const auto rec = slice (gen, (256 + 5) * 1024, 80 * 1024);
    const auto r = AudioAligner::align (writeWav (dir.getChildFile ("rec.wav"), rec, analysisRate),
                                        writeWav (dir.getChildFile ("gen.wav"), gen, analysisRate));

    ASSERT_TRUE (r.ok) << r.message;
    EXPECT_EQ (r.bestLag, 5);
    EXPECT_FALSE (r.widened);
}

TEST (Align, LeadIsMeasuredOnWholeFrames)
{
    // One second of silence, then a sharp onset: the first frame reaching into the music starts
    // at hop 18 (18432 + 4096 > 22050), about 0.84 s, not 1.0 s.
    const auto dir = freshFolder ("lead");
    const auto gen = chords (30, 4);
    // The 1 s of silence is 22050 samples; the music after it starts at hop 100 of the stem.
    const auto rec = withSilenceInFront (slice (gen, 100 * 1024, (int) (8 * analysisRate)), (int) analysisRate);

    const auto r = AudioAligner::align (writeWav (dir.getChildFile ("rec.wav"), rec, analysisRate),
                                        writeWav (dir.getChildFile ("gen.wav"), gen, analysisRate));

    ASSERT_TRUE (r.ok) << r.message;
    // 18 hops: 18 × 1024 / 22050 ≈ 0.836 s.
    EXPECT_DOUBLE_EQ (r.recLeadSec, 18 * hop);
    EXPECT_NEAR (r.recLeadSec, 0.84, 0.01);

    const auto line = lastLogLine();
    EXPECT_TRUE (line.contains (" content=[18,")) << line;
    EXPECT_TRUE (line.contains (" lead=0.84s hop=0.0464 ")) << line;
}

TEST (Align, SilentRecordingUsesTheWholeRecordingWithZeroConfidence)
{
    const auto dir = freshFolder ("silent");
    juce::AudioBuffer<float> silence (2, (int) (3 * analysisRate));
    silence.clear();

    const auto r = AudioAligner::align (writeWav (dir.getChildFile ("rec.wav"), silence, analysisRate),
                                        writeWav (dir.getChildFile ("gen.wav"), chords (20, 5), analysisRate));

    ASSERT_TRUE (r.ok);
    // Nothing to match, so confidence is 0 and both lag and lead stay at zero.
    EXPECT_EQ (r.confidence, 0.0);
    EXPECT_EQ (r.bestLag, 0);
    EXPECT_EQ (r.recLeadSec, 0.0);
}

TEST (Align, StemShorterThanTheRecordingComparesAtLagZero)
{
    const auto dir = freshFolder ("short-stem");
    const auto music = chords (20, 6);
    const auto gen = slice (music, 0, (int) (5 * analysisRate));
    // Frames of the 5 s stem: (110250 − 4096) / 1024 + 1 = 104, so the compared span ends at 104
    // hops, about 4.83 s.
    const auto m = ((int) (5 * analysisRate) - 4096) / 1024 + 1;

    const auto r = AudioAligner::align (writeWav (dir.getChildFile ("rec.wav"), music, analysisRate),
                                        writeWav (dir.getChildFile ("gen.wav"), gen, analysisRate));

    ASSERT_TRUE (r.ok);
    EXPECT_EQ (r.bestLag, 0);
    EXPECT_DOUBLE_EQ (r.genStartSec, 0.0);
    EXPECT_DOUBLE_EQ (r.genEndSec, m * hop);
}

TEST (Align, LogLineHasTheTimeAndCrLf)
{
    const auto dir = freshFolder ("log");
    const auto gen = chords (20, 9);
    AudioAligner::align (writeWav (dir.getChildFile ("rec.wav"), slice (gen, 0, (int) (5 * analysisRate)), analysisRate),
                         writeWav (dir.getChildFile ("gen.wav"), gen, analysisRate));

    const auto text = ond::alignLogFile().loadFileAsString().toStdString();
    // Must be the file's last entry: a 12-hour time without a leading zero, two spaces, the OK
    // summary with bestLag 0 and confidence 1.000, and CRLF at the very end.
    const std::regex line (R"((^|\n)(1[0-2]|[1-9]):[0-5]\d:[0-5]\d[ap]m  OK xcorr N0=\d+ content=\[0,\d+\) Nc=\d+ M=\d+ lead=0\.00s hop=0\.0464 maxLag=\d+ Wlag=\d+ bestLag=0 start=0\.00s end=\d+\.\d\ds len=\d+\.\d\ds conf=1\.000\r\n$)");
    EXPECT_TRUE (std::regex_search (text, line)) << text;
}

struct ShortCase
{
    const char* name;
    double recSeconds; // 0: the file does not exist
    double genSeconds;
    const char* prefix;
};

int framesOf (double seconds)
{
    const auto samples = (int) (seconds * analysisRate);
    // No frame below 4096 samples, else one per 1024-sample hop after the first: 2 s is 44100
    // samples, (44100 − 4096) / 1024 + 1 = 40 frames; 0.3 s gives 3.
    return samples < 4096 ? 0 : (samples - 4096) / 1024 + 1;
}

class AlignShortInput : public ::testing::TestWithParam<ShortCase> {};

TEST_P (AlignShortInput, FailsWithTheSummary)
{
    const auto& c = GetParam();
    const auto dir = freshFolder (c.name);
    const auto rec = dir.getChildFile ("rec.wav");
    const auto gen = dir.getChildFile ("gen.wav");

    // A length of 0 leaves the file absent instead of writing an empty one.
    if (c.recSeconds > 0)
        writeWav (rec, slice (chords (4, 1), 0, (int) (c.recSeconds * analysisRate)), analysisRate);
    if (c.genSeconds > 0)
        writeWav (gen, slice (chords (4, 2), 0, (int) (c.genSeconds * analysisRate)), analysisRate);

    // Called even when files are missing, so the failure path and its message are reached.
    const auto r = AudioAligner::align (rec, gen);

    // Sizes are in whole KB; a missing file counts as 0 bytes.
    const auto summary = "rec[" + juce::String (framesOf (c.recSeconds)) + "f/" + juce::String (rec.getSize() / 1024)
                         + "KB] gen[" + juce::String (framesOf (c.genSeconds)) + "f/" + juce::String (gen.getSize() / 1024) + "KB]";
    EXPECT_FALSE (r.ok);
    EXPECT_EQ (r.message, c.prefix + summary);
    // Everything after the time and its two spaces.
    EXPECT_EQ (lastLogLine().fromFirstOccurrenceOf ("  ", false, false), "FAIL not enough: " + summary);
}

// The prefix names the short side alone, or not enough audio when both fall short; 3 frames of
// recording against 40 of stem still fail.
INSTANTIATE_TEST_SUITE_P (
    Align, AlignShortInput,
    ::testing::Values (ShortCase { "shortRecording", 0.3, 2.0, "recording empty/unreadable - " },
                       ShortCase { "missingRecording", 0.0, 2.0, "recording empty/unreadable - " },
                       ShortCase { "shortGenerated", 2.0, 0.2, "generated audio unreadable - " },
                       ShortCase { "bothShort", 0.1, 0.3, "not enough audio - " },
                       ShortCase { "bothMissing", 0.0, 0.0, "not enough audio - " }),
    ondtest::CaseName());

struct TwinCase
{
    const char* name;
    double rate;
    int channels;
    bool exact; // within 1 Hz of the analysis rate: no resampling, identical frames
};

class ChromaTwins : public ::testing::TestWithParam<TwinCase> {};

TEST_P (ChromaTwins, GiveTheFramesOfTheReference)
{
    const auto& c = GetParam();
    const auto dir = freshFolder (c.name);
    const auto roots = randomRoots (12, 11);
    const auto reference = ond::computeChroma (writeWav (dir.getChildFile ("ref.wav"),
                                                         chordSequence (analysisRate, roots, 0.75, 2), analysisRate));
    // At a rate within 1 Hz the very same samples are written with a different header.
    const auto twinAudio = chordSequence (c.exact ? analysisRate : c.rate, roots, 0.75, c.channels);
    const auto twin = ond::computeChroma (writeWav (dir.getChildFile ("twin.wav"), twinAudio, c.rate));

    ASSERT_EQ (twin.frames.size(), reference.frames.size());
    ASSERT_EQ (twin.rms.size(), reference.rms.size());
    // Frames keep the analysis hop whatever the file's rate, so files at any rate give frames on
    // one grid.
    EXPECT_DOUBLE_EQ (twin.hopSeconds, hop);

    for (size_t f = 0; f < reference.frames.size(); ++f)
    {
        if (c.exact)
        {
            EXPECT_EQ (twin.frames[f], reference.frames[f]) << "frame " << f;
            EXPECT_EQ (twin.rms[f], reference.rms[f]) << "frame " << f;
            continue;
        }

        // Dot product over the 12 pitch classes; resampled frames must stay above 0.98 against the
        // reference.
        double similarity = 0.0;
        for (size_t p = 0; p < 12; ++p)
            similarity += twin.frames[f][p] * reference.frames[f][p];

        EXPECT_GT (similarity, 0.98) << "frame " << f;
        // A 2 % tolerance plus 1e-4, so near-silent frames do not fail on tiny absolute
        // differences.
        EXPECT_NEAR (twin.rms[f], reference.rms[f], 0.02 * reference.rms[f] + 1e-4) << "frame " << f;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Chroma, ChromaTwins,
    ::testing::Values (TwinCase { "mono", analysisRate, 1, true },
                       TwinCase { "withinOneHz", 22051.0, 2, true },
                       TwinCase { "resampled48k", 48000.0, 2, false },
                       TwinCase { "resampled48kMono", 48000.0, 1, false },
                       TwinCase { "resampled44k", 44100.0, 2, false }),
    ondtest::CaseName());

TEST (Chroma, UnreadableFileGivesEmptyFeatures)
{
    const auto dir = freshFolder ("unreadable");
    const auto file = dir.getChildFile ("junk.wav");
    file.replaceWithText ("not audio");

    const auto features = ond::computeChroma (file);

    EXPECT_TRUE (features.frames.empty());
    EXPECT_TRUE (features.rms.empty());
    // An unreadable file gives no frames and a hop of zero.
    EXPECT_EQ (features.hopSeconds, 0.0);
}
} // namespace
