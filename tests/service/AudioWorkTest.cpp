/*
 * Exercises the audio analysis and processing on synthesised mono takes. `render` samples a time
 * function into a buffer, and the tests feed these buffers to the vocal detector, the vocal
 * remover, the take analysis and the arranger, then check their results. The arranger test also
 * collects each track through its callback and sums them into a stereo buffer. It then compares
 * that sum with the version's mix.
 */
#include "audio/Arranger.h"
#include "audio/TakeAnalysis.h"
#include "audio/VocalDetector.h"
#include "audio/VocalRemover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace ond::service
{
namespace
{
constexpr double kRate = 44100.0;
constexpr double kTwoPi = juce::MathConstants<double>::twoPi;

// Samples `signal` at i / kRate for each index on channel 0, so 6.0 seconds gives 264600 samples;
// the int cast drops any fractional sample.
juce::AudioBuffer<float> render (double seconds, const std::function<double (double)>& signal)
{
    juce::AudioBuffer<float> audio (1, (int) (seconds * kRate));
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample (0, i, (float) signal (i / kRate));
    return audio;
}

/** A voice-like sound: a 200 Hz harmonic tone with formant-range partials, switched on and
    off at a syllable rate of 5 Hz. */
double voice (double t)
{
    // A square gate: the level is 1.0 in the half of each 0.2 s period where the 5 Hz sine is
    // positive and 0.1 in the other half, so the tone pulses rather than sustains.
    const auto syllable = std::sin (kTwoPi * 5.0 * t) > 0.0 ? 1.0 : 0.1;
    return 0.3 * syllable * (0.3 * std::sin (kTwoPi * 400 * t) + std::sin (kTwoPi * 800 * t) + 0.6 * std::sin (kTwoPi * 1200 * t));
}

// Two low partials at 55 Hz and 82.4 Hz, well below the 400 to 1200 Hz partials of `voice`.
double bassLine (double t)
{
    return 0.4 * std::sin (kTwoPi * 55.0 * t) + 0.3 * std::sin (kTwoPi * 82.4 * t);
}

// Three constant partials with no gating, which the detector must not report as a voice.
double sustainedChord (double t)
{
    return 0.2 * (std::sin (kTwoPi * 261.6 * t) + std::sin (kTwoPi * 329.6 * t) + std::sin (kTwoPi * 392.0 * t));
}

TEST (VocalDetectorTest, VerdictsOfTypicalTakes)
{
    // Each case pairs a signal with the verdict string expected from VocalDetector::analyse;
    // `what` labels the failure message.
    struct Case { const char* what; std::function<double (double)> signal; const char* verdict; };
    const Case cases[] = {
        { "voice alone", voice, "VOCAL_ONLY" },
        { "voice over a bass line", [] (double t) { return voice (t) + bassLine (t); }, "VOCAL_INSTR" },
        { "a sustained chord", sustainedChord, "NO_VOCALS" },
        { "chord and bass", [] (double t) { return sustainedChord (t) + bassLine (t); }, "NO_VOCALS" },
        { "silence", [] (double) { return 0.0; }, "NO_VOCALS" },
    };

    for (auto& c : cases)
        EXPECT_EQ (VocalDetector::analyse (render (6.0, c.signal), kRate).verdict, c.verdict) << c.what;
}

TEST (VocalRemoverTest, TurnsDownTheVoiceBandAndKeepsTheBass)
{
    auto mid = render (2.0, [] (double t) { return 0.5 * std::sin (kTwoPi * 1000.0 * t); });
    auto low = render (2.0, [] (double t) { return 0.5 * std::sin (kTwoPi * 50.0 * t); });
    VocalRemover::process (mid, kRate);
    VocalRemover::process (low, kRate);

    // Measures RMS only over the second second, from sample 44100. A sine of amplitude 0.5 has RMS
    // 0.5/√2 ≈ 0.354, so the 1 kHz tone must fall below about 0.088 while the 50 Hz tone stays
    // above about 0.283.
    EXPECT_LT (mid.getRMSLevel (0, 44100, 44100), 0.5f / std::sqrt (2.0f) * 0.25f);
    EXPECT_GT (low.getRMSLevel (0, 44100, 44100), 0.5f / std::sqrt (2.0f) * 0.8f);
}

TEST (TakeAnalysisTest, FindsLeadSilenceTempoAndChords)
{
    // 1.5 s of silence, then clicks at 120 BPM over a C major bar followed by an A minor bar, twice.
    const auto take = render (1.5 + 8.0, [] (double t)
    {
        if (t < 1.5)
            return 0.0;
        const auto u = t - 1.5;
        // A 20 ms 3 kHz burst at the start of each 0.5 s beat, which is 120 beats per minute.
        const auto click = std::fmod (u, 0.5) < 0.02 ? 0.5 * std::sin (kTwoPi * 3000.0 * u) : 0.0;
        // Each 4 s span holds two 2 s bars, C E G then A C E, so the bars alternate C major (root
        // 0) and A minor (root 9).
        const bool cMajor = std::fmod (u, 4.0) < 2.0;
        const double notes[2][3] = { { 130.8, 164.8, 196.0 }, { 220.0, 261.6, 329.6 } };
        double tone = 0.0;
        for (auto f : notes[cMajor ? 0 : 1])
            tone += 0.15 * std::sin (kTwoPi * f * u);
        // The chord decays as e^-3t within each beat and restarts at every beat.
        return click + tone * std::exp (-3.0 * std::fmod (u, 0.5));
    });

    const auto analysis = TakeAnalysis::analyse (take, kRate);
    EXPECT_FALSE (analysis.silent);
    EXPECT_NEAR (analysis.leadSilence, 1.5, 0.02);
    EXPECT_NEAR (analysis.bpm, 120.0, 1.0);
    ASSERT_GE (analysis.bars.size(), 4u);
    EXPECT_EQ (analysis.bars[0].root, 0);
    EXPECT_FALSE (analysis.bars[0].minor);
    EXPECT_EQ (analysis.bars[1].root, 9);
    EXPECT_TRUE (analysis.bars[1].minor);
}

TEST (ArrangerTest, ASilentTakeFallsBackToTheWholeTakeAndTheTracksSumToTheMix)
{
    const auto take = render (5.0, [] (double) { return 0.0; });
    const auto analysis = TakeAnalysis::analyse (take, kRate);
    Arranger::Version version;
    // Starts at 2 x 1; the callback grows it to each track's length, keeping existing samples,
    // before adding the track in.
    juce::AudioBuffer<float> sum (2, 1);
    sum.clear();
    ASSERT_TRUE (Arranger::arrange (take, kRate, analysis, 1, "Drums", version,
                                    [&] (const std::string&, const juce::AudioBuffer<float>& track)
                                    {
                                        sum.setSize (2, track.getNumSamples(), true, true);
                                        for (int ch = 0; ch < 2; ++ch)
                                            sum.addFrom (ch, 0, track, ch, 0, track.getNumSamples());
                                        return true;
                                    }));

    EXPECT_TRUE (analysis.silent);
    EXPECT_TRUE (version.fellBack);
    EXPECT_EQ (version.leadSilence, 0.0);
    // A silent take gives a region spanning the whole take, so its length equals the take's sample
    // count.
    EXPECT_EQ (version.regionEnd - version.regionStart, take.getNumSamples());
    EXPECT_LE (version.mix.getMagnitude (0, version.mix.getNumSamples()), 0.9f);

    // The mix is the sum of the tracks handed out.
    ASSERT_EQ (sum.getNumSamples(), version.mix.getNumSamples());
    // Compares every 97th sample of both channels within 1e-5, sampling the buffer rather than
    // walking all of it.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < sum.getNumSamples(); i += 97)
            ASSERT_NEAR (sum.getSample (ch, i), version.mix.getSample (ch, i), 1.0e-5f);
}
} // namespace
} // namespace ond::service
