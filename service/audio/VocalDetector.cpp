/*
 * Measures voice-like features of a probe and returns them with a verdict. 2048-sample frames,
 * stepped every 20 ms and mixed to mono, give band energies summed over the whole probe. Each
 * frame's voice-band level also forms an envelope sampled at about 50 Hz, whose modulation
 * spectrum gives the syllable-rate share. The result stays at zeros and "NO_VOCALS" unless there
 * is enough signal.
 */
#include "VocalDetector.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

namespace ond::service
{
VocalDetector::Result VocalDetector::analyse (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    Result result { "NO_VOCALS" };

    constexpr int order = 11, size = 1 << order;
    juce::dsp::FFT fft (order);
    juce::dsp::WindowingFunction<float> hann ((size_t) size, juce::dsp::WindowingFunction<float>::hann);
    std::vector<float> frame ((size_t) size * 2);

    // At 44.1 kHz the step is 882 samples while a frame spans 2048, so consecutive frames overlap.
    // Frames near the end are zero-padded.
    const auto hop = juce::jmax (1, (int) std::lround (sampleRate * 0.02));
    const auto channels = juce::jmax (1, audio.getNumChannels());
    double total = 0.0, voice = 0.0, low = 0.0, voiceMoment = 0.0;
    std::vector<double> voiceLevel;

    // Only positions with a full step left start a frame, and every channel is divided by the
    // channel count, so stereo is averaged.
    for (int pos = 0; pos + hop <= audio.getNumSamples(); pos += hop)
    {
        std::fill (frame.begin(), frame.end(), 0.0f);
        for (int i = 0; i < size && pos + i < audio.getNumSamples(); ++i)
            for (int ch = 0; ch < audio.getNumChannels(); ++ch)
                frame[(size_t) i] += audio.getSample (ch, pos + i) / (float) channels;

        hann.multiplyWithWindowingTable (frame.data(), (size_t) size);
        fft.performFrequencyOnlyForwardTransform (frame.data());

        double frameVoice = 0.0;
        for (int bin = 1; bin < size / 2; ++bin)
        {
            const auto freq = bin * sampleRate / size;
            const auto e = (double) frame[(size_t) bin] * frame[(size_t) bin];
            total += e;
            if (freq < 200.0) low += e;
            if (freq >= 250.0 && freq <= 3500.0)
            {
                frameVoice += e;
                voiceMoment += e * freq;
            }
        }

        voice += frameVoice;
        voiceLevel.push_back (std::sqrt (frameVoice));
    }

    // Ratios are computed only when there is energy above 200 Hz, energy in the voice band and at
    // least 8 frames (about 160 ms); otherwise the result stays at zeros with "NO_VOCALS".
    if (total - low <= 1.0e-9 || voice <= 1.0e-9 || voiceLevel.size() < 8)
        return result;

    // voiceShare leaves energy below 200 Hz out of its denominator, while lowShare is taken over
    // all energy.
    result.voiceShare = voice / (total - low);
    result.lowShare = low / total;
    result.voiceCentroid = voiceMoment / voice;

    // Modulation spectrum of the voice-band level, sampled at 50 Hz.
    double mean = 0.0;
    for (auto v : voiceLevel)
        mean += v;
    // Subtracting the mean before the transform keeps the envelope's constant level out of the low
    // frequencies.
    mean /= (double) voiceLevel.size();

    const auto frameRate = sampleRate / hop;
    double syllable = 0.0, all = 0.0;

    // A direct DFT at 79 frequencies from 0.5 to 20 Hz in 0.25 Hz steps; the 3 to 8 Hz syllable
    // band covers 21 of them.
    for (double f = 0.5; f <= 20.0; f += 0.25)
    {
        double re = 0.0, im = 0.0;
        for (size_t n = 0; n < voiceLevel.size(); ++n)
        {
            const auto phase = juce::MathConstants<double>::twoPi * f * (double) n / frameRate;
            re += (voiceLevel[n] - mean) * std::cos (phase);
            im += (voiceLevel[n] - mean) * std::sin (phase);
        }

        const auto power = re * re + im * im;
        all += power;
        if (f >= 3.0 && f <= 8.0)
            syllable += power;
    }

    result.syllableShare = all > 0.0 ? syllable / all : 0.0;

    if (result.voiceShare >= 0.6 && result.voiceCentroid >= 500.0 && result.syllableShare >= 0.35)
        result.verdict = result.lowShare < 0.03 ? "VOCAL_ONLY" : "VOCAL_INSTR";

    return result;
}
} // namespace ond::service
