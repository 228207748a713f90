/*
 * Tests AudioAligner's two render paths, trimToRegion and renderAdjusted, on sources written into
 * a fresh folder per test. Noise is written as 16-bit and read back, so the expected samples carry
 * the same quantisation as the output and can be compared within a fraction of one step. The
 * parameterised suites cover shifting and lead-in padding, stretch clamping, short-region fades,
 * pitch under stretch, and failures that must return false without leaving an output file.
 */
#include "AlignFixtures.h"
#include "TestEnvironment.h"

#include "align/AudioAligner.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using ond::AudioAligner;
using namespace ondtest;

constexpr double rate = 44100.0;
// One and a half 16-bit steps, so that rounding to the 16-bit output on top of a faded gain still
// stays within tolerance.
constexpr float lsb = 1.5f / 32768.0f;

// Seeded noise, different on each channel, written as 16-bit so that it survives the
// 16-bit output unchanged; returns the samples as read back.
juce::AudioBuffer<float> noiseSource (const juce::File& file, double seconds, int channels = 2)
{
    // A fixed seed gives the same noise on every run, and the single generator keeps running
    // across channels, so each channel gets different samples.
    juce::Random random (42);
    juce::AudioBuffer<float> audio (channels, (int) (seconds * rate));
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (ch, i, (float) random.nextInt ({ -16000, 16000 }) / 32768.0f);

    writeWav (file, audio, rate, 16);
    // Returning what was read back, not what was generated, makes the reference identical to what
    // the aligner itself reads.
    return readAudio (file);
}

// Writes a mono 16-bit file holding `value` in every sample; the returned buffer is the
// unquantised original.
juce::AudioBuffer<float> constantSource (const juce::File& file, int samples, float value)
{
    juce::AudioBuffer<float> audio (1, samples);
    for (int i = 0; i < samples; ++i)
        audio.setSample (0, i, value);
    writeWav (file, audio, rate, 16);
    return audio;
}

TEST (Trim, PutsTheLeadInFrontAndFadesOnlyTheAudio)
{
    const auto dir = freshFolder ("trim-lead");
    const auto source = noiseSource (dir.getChildFile ("src.wav"), 3.0);
    const auto dest = dir.getChildFile ("out.wav");

    // Cuts 0.5 s to 1.5 s of the source and puts 1.5 s of silence in front of it.
    ASSERT_TRUE (AudioAligner::trimToRegion (dir.getChildFile ("src.wav"), 0.5, 1.5, dest, 1.5));

    double outRate = 0;
    int bits = 0;
    const auto out = readAudio (dest, &outRate, &bits);
    // At 44100 Hz the lead is 1.5 s = 66150 samples and the region is 1 s = 44100 samples; the
    // fade is 220 samples at each end of the region.
    const int lead = 66150, n = 44100, fade = 220;
    ASSERT_EQ (out.getNumSamples(), lead + n);
    EXPECT_EQ (out.getNumChannels(), 2);
    EXPECT_EQ (outRate, rate);
    EXPECT_EQ (bits, 16);

    for (int ch = 0; ch < 2; ++ch)
    {
        // A silent range has minimum and maximum both zero, which equals a default Range.
        EXPECT_EQ (out.findMinMax (ch, 0, lead), juce::Range<float>()) << "lead-in is silent";

        for (int i = 0; i < n; ++i)
        {
            // Linear ramps: at i = 110 the gain is 0.5, and at i = n - 1 it is 1/220. The source
            // index 22050 + i is the region's start at 0.5 s.
            const auto gain = i < fade ? (float) i / fade : i >= n - fade ? (float) (n - i) / fade : 1.0f;
            ASSERT_NEAR (out.getSample (ch, lead + i), source.getSample (ch, 22050 + i) * gain, lsb) << ch << " " << i;
        }
    }
}

// One shift or lead-in case: expectedPad is the number of silent samples in front of the region,
// and expectedReadStart is the source sample that follows them.
struct ShiftCase
{
    const char* name;
    double shiftMs;
    double leadSec;
    int expectedPad;
    int expectedReadStart; // samples
};

class RenderShift : public ::testing::TestWithParam<ShiftCase> {};

TEST_P (RenderShift, MovesTheRegion)
{
    const auto& c = GetParam();
    const auto dir = freshFolder (c.name);
    const auto source = noiseSource (dir.getChildFile ("src.wav"), 3.0);
    const auto dest = dir.getChildFile ("out.wav");

    // Renders 1 s of the source from 0.5 s with no stretch, shifted by shiftMs and preceded by
    // leadSec of silence.
    ASSERT_TRUE (AudioAligner::renderAdjusted (dir.getChildFile ("src.wav"), 0.5, 1.0, c.shiftMs, 1.0, dest, c.leadSec));

    const auto out = readAudio (dest);
    const int n = 44100, fade = 220;
    // In every case the output is the padding plus exactly one second of audio.
    ASSERT_EQ (out.getNumSamples(), c.expectedPad + n);

    for (int ch = 0; ch < 2; ++ch)
    {
        if (c.expectedPad > 0)
        {
            EXPECT_EQ (out.findMinMax (ch, 0, c.expectedPad), juce::Range<float>());
        }

        // The faded ends are skipped, so only the full-gain middle is compared sample for sample.
        for (int i = fade; i < n - fade; ++i)
            ASSERT_NEAR (out.getSample (ch, c.expectedPad + i), source.getSample (ch, c.expectedReadStart + i), lsb) << i;
    }
}

// +250 ms reads 11025 samples later with no padding. −250 ms with a 0.1 s lead pads 4410 + 11025 =
// 15435 samples and reads from the region start. A negative lead counts as none.
INSTANTIATE_TEST_SUITE_P (
    Render, RenderShift,
    ::testing::Values (ShiftCase { "later", 250.0, 0.0, 0, 22050 + 11025 },
                       ShiftCase { "earlier", -250.0, 0.1, 15435, 22050 },
                       ShiftCase { "leadOnly", 0.0, 0.5, 22050, 22050 },
                       ShiftCase { "negativeLeadIgnored", 0.0, -1.0, 0, 22050 }),
    ondtest::CaseName());

// Two stretch factors whose renders are expected to give byte-identical files, or expected to
// differ when identical is false.
struct ClampCase
{
    const char* name;
    double stretch;
    double sameAs;
    bool identical;
};

class RenderStretchClamp : public ::testing::TestWithParam<ClampCase> {};

TEST_P (RenderStretchClamp, MatchesItsEquivalent)
{
    const auto& c = GetParam();
    const auto dir = freshFolder (c.name);
    const auto src = dir.getChildFile ("src.wav");
    // Only the file is needed here, so the returned samples are dropped.
    noiseSource (src, 1.0);

    ASSERT_TRUE (AudioAligner::renderAdjusted (src, 0.1, 0.5, 0.0, c.stretch, dir.getChildFile ("a.wav"), 0.0));
    ASSERT_TRUE (AudioAligner::renderAdjusted (src, 0.1, 0.5, 0.0, c.sameAs, dir.getChildFile ("b.wav"), 0.0));

    EXPECT_EQ (dir.getChildFile ("a.wav").hasIdenticalContentTo (dir.getChildFile ("b.wav")), c.identical);
}

// The cases expect stretches above 2 to render as 2, stretches below 0.5 as 0.5, and stretches
// within one millionth of 1 as 1.
INSTANTIATE_TEST_SUITE_P (
    Render, RenderStretchClamp,
    ::testing::Values (ClampCase { "aboveTwo", 2.5, 2.0, true },
                       ClampCase { "belowHalf", 0.3, 0.5, true },
                       ClampCase { "withinOneMillionth", 1.0 + 5e-7, 1.0, true },
                       ClampCase { "beyondOneMillionth", 1.0 + 2e-6, 1.0, false }),
    ondtest::CaseName());

TEST (Render, StretchOfTenSecondsGivesTheStretchedLengthAndEveryChannel)
{
    const auto dir = freshFolder ("length");
    const auto src = dir.getChildFile ("src.wav");
    // Channel 1 is made −0.5 times channel 0, so any difference in how the two channels are
    // treated shows up in the check below.
    auto audio = chordSequence (rate, randomRoots (14, 5), 0.75, 2);
    audio.applyGain (1, 0, audio.getNumSamples(), -0.5f);
    writeWav (src, audio, rate);

    // Ten seconds stretched by 1.25 should give 12.5 s, which is 551250 samples at 44100 Hz.
    ASSERT_TRUE (AudioAligner::renderAdjusted (src, 0.0, 10.0, 0.0, 1.25, dir.getChildFile ("out.wav"), 0.0));

    const auto out = readAudio (dir.getChildFile ("out.wav"));
    const int hopSamples = 794, windowSamples = 1588;
    // The length may fall short by up to one window or run over by up to one hop.
    EXPECT_GE (out.getNumSamples(), 551250 - windowSamples);
    EXPECT_LE (out.getNumSamples(), 551250 + hopSamples);
    EXPECT_EQ (out.findMinMax (0, out.getNumSamples() - hopSamples, hopSamples), juce::Range<float>())
        << "the last hop is the silent tail of the last window";

    // Every 97th sample checks that channel 1 is still −0.5 times channel 0, with two steps of
    // tolerance because both channels are quantised.
    for (int i = 0; i < out.getNumSamples(); i += 97)
        ASSERT_NEAR (out.getSample (1, i), -0.5f * out.getSample (0, i), 2 * lsb) << i;
}

// A short region and the fade length expected for it, in samples, for either trimming or
// rendering.
struct FadeCase
{
    const char* name;
    bool trim;
    int samples;
    int expectedFade;
};

class TinyRegionFades : public ::testing::TestWithParam<FadeCase> {};

TEST_P (TinyRegionFades, FadeOverHalfTheRegionAtMost)
{
    const auto& c = GetParam();
    const auto dir = freshFolder (c.name);
    const auto src = dir.getChildFile ("src.wav");
    constantSource (src, 4000, 0.5f);
    const auto dest = dir.getChildFile ("out.wav");
    // The region starts 0.01 s (441 samples) into the 4000-sample constant source and lasts
    // `samples` samples.
    const auto seconds = c.samples / rate;

    ASSERT_TRUE (c.trim ? AudioAligner::trimToRegion (src, 0.01, 0.01 + seconds, dest, 0.0)
                        : AudioAligner::renderAdjusted (src, 0.01, seconds, 0.0, 1.0, dest, 0.0));

    const auto out = readAudio (dest);
    ASSERT_EQ (out.getNumSamples(), c.samples);

    const auto d = c.expectedFade;
    for (int i = 0; i < c.samples; ++i)
    {
        // With d = 0 neither ramp condition holds (i < 0, i >= samples), so a single-sample region
        // keeps full gain.
        const auto gain = i < d ? (float) i / d : i >= c.samples - d ? (float) (c.samples - i) / d : 1.0f;
        ASSERT_NEAR (out.getSample (0, i), 0.5f * gain, lsb) << i;
    }
}

// The fade is half the region when that is shorter than 220 samples: 100 gives 50 and 400 gives
// 200, while 1000 gives the full 220.
INSTANTIATE_TEST_SUITE_P (
    Render, TinyRegionFades,
    ::testing::Values (FadeCase { "trimHundred", true, 100, 50 },
                       FadeCase { "renderFourHundred", false, 400, 200 },
                       FadeCase { "renderThousand", false, 1000, 220 },
                       FadeCase { "trimOneSample", true, 1, 0 },
                       FadeCase { "renderOneSample", false, 1, 0 }),
    ondtest::CaseName());

// Estimates the strongest frequency of channel 0 from a Hann-windowed 32768-sample FFT starting at
// `from`. The caller must leave at least 32768 samples after `from`.
double dominantFrequency (const juce::AudioBuffer<float>& audio, int from)
{
    constexpr int order = 15;
    constexpr int size = 1 << order;
    // The frequency-only transform works in place and needs twice the FFT size.
    std::vector<float> data (2 * size, 0.0f);
    juce::dsp::WindowingFunction<float> window (size, juce::dsp::WindowingFunction<float>::hann, false);
    std::copy (audio.getReadPointer (0, from), audio.getReadPointer (0, from) + size, data.begin());
    window.multiplyWithWindowingTable (data.data(), size);
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data());

    // The search starts at bin 1, skipping DC, and stops below Nyquist, so peak − 1 and peak + 1
    // are valid bins.
    const auto peak = (int) (std::max_element (data.begin() + 1, data.begin() + size / 2) - data.begin());
    // Parabolic interpolation of the log magnitudes around the peak bin.
    const auto a = std::log (data[(size_t) peak - 1]), b = std::log (data[(size_t) peak]), c = std::log (data[(size_t) peak + 1]);
    const auto offset = 0.5 * (a - c) / (a - 2 * b + c);
    // Bins are 44100 / 32768 ≈ 1.35 Hz wide, so 440 Hz lies near bin 326.9; the interpolated
    // offset recovers the fraction.
    return (peak + offset) * rate / size;
}

class StretchKeepsPitch : public ::testing::TestWithParam<double> {};

TEST_P (StretchKeepsPitch, DominantFrequencyStays)
{
    const auto stretch = GetParam();
    // Folder names such as "pitch125" keep the cases apart.
    const auto dir = freshFolder ("pitch" + juce::String (juce::roundToInt (stretch * 100)));
    const auto src = writeSineWav (dir.getChildFile ("src.wav"), rate, 4.0, 440.0, 1);
    const auto dest = dir.getChildFile ("out.wav");

    ASSERT_TRUE (AudioAligner::renderAdjusted (src, 0.0, 4.0, 0.0, stretch, dest, 0.0));

    const auto out = readAudio (dest);
    // The length may be off by up to two hops.
    EXPECT_NEAR (out.getNumSamples(), stretch * 4.0 * rate, 2 * 794 + 1);
    // The analysis window sits centred on the output's midpoint, away from the fades; even at
    // stretch 0.5 (88200 samples) it ends at sample 60484.
    EXPECT_NEAR (dominantFrequency (out, out.getNumSamples() / 2 - (1 << 14)), 440.0, 1.0);
}

INSTANTIATE_TEST_SUITE_P (Render, StretchKeepsPitch, ::testing::Values (0.5, 0.8, 1.25, 2.0));

enum class Failure { missingSource, junkSource, startBeyondEnd, endBeforeStart, zeroLength, unwritable };

struct FailureCase
{
    const char* name;
    bool trim;
    Failure failure;
};

class RenderFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P (RenderFailures, ReturnFalse)
{
    const auto& c = GetParam();
    const auto dir = freshFolder (c.name);
    auto src = dir.getChildFile ("src.wav");
    auto dest = dir.getChildFile ("out.wav");
    double start = 0.1, end = 0.5;

    // A valid source is written first, so each case breaks exactly one thing.
    noiseSource (src, 1.0);

    switch (c.failure)
    {
        case Failure::missingSource:  src = dir.getChildFile ("none.wav"); break;
        case Failure::junkSource:     src.replaceWithText ("RIFF but not really"); break;
        // The source is only 1 s long, so a start at 2 s lies past its end.
        case Failure::startBeyondEnd: start = 2.0; end = 3.0; break;
        case Failure::endBeforeStart: end = 0.05; break;
        case Failure::zeroLength:     end = start; break;
        case Failure::unwritable:
            dir.getChildFile ("file").replaceWithText ("a file, not a folder");
            // The destination's parent is a file, so no output can be created there.
            dest = dir.getChildFile ("file").getChildFile ("out.wav");
            break;
    }

    // The render gets length end − start, which is negative for endBeforeStart and zero for
    // zeroLength.
    const auto ok = c.trim ? AudioAligner::trimToRegion (src, start, end, dest, 0.0)
                           : AudioAligner::renderAdjusted (src, start, end - start, 0.0, 1.25, dest, 0.0);

    EXPECT_FALSE (ok);
    // A failure must not leave a partial or empty output behind.
    EXPECT_FALSE (dest.existsAsFile());
}

INSTANTIATE_TEST_SUITE_P (
    Render, RenderFailures,
    ::testing::Values (FailureCase { "trimMissingSource", true, Failure::missingSource },
                       FailureCase { "renderMissingSource", false, Failure::missingSource },
                       FailureCase { "trimJunkSource", true, Failure::junkSource },
                       FailureCase { "renderJunkSource", false, Failure::junkSource },
                       FailureCase { "trimStartBeyondEnd", true, Failure::startBeyondEnd },
                       FailureCase { "renderStartBeyondEnd", false, Failure::startBeyondEnd },
                       FailureCase { "trimEndBeforeStart", true, Failure::endBeforeStart },
                       FailureCase { "renderNegativeLength", false, Failure::endBeforeStart },
                       FailureCase { "trimZeroLength", true, Failure::zeroLength },
                       FailureCase { "renderZeroLength", false, Failure::zeroLength },
                       FailureCase { "trimUnwritable", true, Failure::unwritable },
                       FailureCase { "renderUnwritable", false, Failure::unwritable }),
    ondtest::CaseName());
} // namespace
