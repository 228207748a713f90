/*
 * Analyses a take in three passes over its mono mix. 10 ms RMS windows find the first audible
 * window. An autocorrelation of the onset envelope over those windows picks the tempo. FFT chroma,
 * taken bar by bar from the first sound, picks a triad for each bar. The bar length comes from the
 * estimated tempo, so the tempo must be known before the chord pass. Each bar's chord is passed on
 * as the fallback for the next, so a bar with no chroma energy repeats the previous chord.
 */
#include "TakeAnalysis.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace ond::service
{
namespace
{
std::vector<float> monoMix (const juce::AudioBuffer<float>& take)
{
    std::vector<float> mono ((size_t) take.getNumSamples(), 0.0f);
    // The jmax keeps the scale finite for a buffer with no channels.
    const auto scale = 1.0f / (float) juce::jmax (1, take.getNumChannels());

    for (int ch = 0; ch < take.getNumChannels(); ++ch)
        for (int i = 0; i < take.getNumSamples(); ++i)
            mono[(size_t) i] += take.getSample (ch, i) * scale;

    return mono;
}

std::vector<float> windowRms (const std::vector<float>& mono, int window)
{
    std::vector<float> rms;

    // A trailing stretch shorter than one window gets no RMS value.
    for (size_t start = 0; start + (size_t) window <= mono.size(); start += (size_t) window)
    {
        double sum = 0.0;
        for (int i = 0; i < window; ++i)
            sum += (double) mono[start + (size_t) i] * mono[start + (size_t) i];
        rms.push_back ((float) std::sqrt (sum / window));
    }

    return rms;
}

double estimateBpm (const std::vector<float>& rms, double windowsPerSecond)
{
    // Onset envelope: the rise of log energy from one window to the next.
    std::vector<float> onset (rms.size(), 0.0f);
    for (size_t i = 1; i < rms.size(); ++i)
        onset[i] = juce::jmax (0.0f, std::log (rms[i] + 1.0e-4f) - std::log (rms[i - 1] + 1.0e-4f));

    double best = 0.0, bestBpm = 100.0, total = 0.0;
    for (auto v : onset)
        total += (double) v * v;

    for (double bpm = 70.0; bpm <= 160.0; bpm += 1.0)
    {
        // Example: at 100 windows per second, 120 BPM gives a lag of 50 windows (0.5 s).
        const auto lag = (size_t) std::lround (windowsPerSecond * 60.0 / bpm);
        // A take shorter than a beat period at some tempo skips that tempo. If every tempo is
        // skipped, best stays 0 and the default is returned.
        if (lag == 0 || lag >= onset.size())
            continue;

        double sum = 0.0;
        for (size_t i = lag; i < onset.size(); ++i)
            sum += (double) onset[i] * onset[i - lag];

        if (sum > best)
        {
            best = sum;
            bestBpm = bpm;
        }
    }

    // Without a clear pulse (sustained sounds) keep the default tempo.
    return total > 0.0 && best / total > 0.2 ? bestBpm : 100.0;
}

TakeAnalysis::Chord bestTriad (const std::array<double, 12>& chroma, const TakeAnalysis::Chord& previous)
{
    double best = 0.0;
    auto chord = previous;

    for (int root = 0; root < 12; ++root)
    {
        for (int minor = 0; minor < 2; ++minor)
        {
            const auto third = (root + (minor != 0 ? 3 : 4)) % 12;
            const auto fifth = (root + 7) % 12;
            // The root and third count fully and the fifth at 0.8. Only a strictly larger score
            // replaces the choice, so ties keep the lower root and major over minor. All-zero
            // chroma keeps the previous chord.
            const auto score = chroma[(size_t) root] + chroma[(size_t) third] + 0.8 * chroma[(size_t) fifth];

            if (score > best)
            {
                best = score;
                chord = { root, minor != 0 };
            }
        }
    }

    return chord;
}
} // namespace

TakeAnalysis TakeAnalysis::analyse (const juce::AudioBuffer<float>& take, double sampleRate)
{
    TakeAnalysis result;
    const auto mono = monoMix (take);
    // Example: 44.1 kHz gives 441-sample windows; the jmax stops a rate below 50 Hz from rounding
    // the window to zero.
    const auto window = juce::jmax (1, (int) std::lround (sampleRate * 0.01));
    const auto rms = windowRms (mono, window);

    float loudest = 0.0f;
    for (auto v : rms)
        loudest = juce::jmax (loudest, v);

    // The threshold is 5 % of the loudest window, but never below the 0.00316 floor.
    const auto threshold = juce::jmax (0.05f * loudest, 0.00316f);
    size_t first = 0;
    while (first < rms.size() && rms[first] < threshold)
        ++first;

    if (first == rms.size())
    {
        result.silent = true;
        return result;
    }

    // Example: if window 37 is the first audible one, with 441-sample windows at 44.1 kHz the lead
    // silence is 0.37 s.
    result.leadSilence = (double) (first * (size_t) window) / sampleRate;
    result.bpm = estimateBpm (rms, sampleRate / window);

    // Chroma of each bar from the first sound on.
    constexpr int order = 12, size = 1 << order;
    // Each transform has 4096 points. frame holds twice that many floats because JUCE's
    // frequency-only transform works in place and needs 2 × size.
    juce::dsp::FFT fft (order);
    juce::dsp::WindowingFunction<float> hann ((size_t) size, juce::dsp::WindowingFunction<float>::hann);
    std::vector<float> frame ((size_t) size * 2);

    const auto start = (size_t) (first * (size_t) window);
    // Example: 120 BPM at 44.1 kHz gives 2 s bars of 88,200 samples.
    const auto barSamples = (size_t) std::lround (result.barSeconds() * sampleRate);
    Chord previous;

    for (size_t barStart = start; barStart < mono.size(); barStart += barSamples)
    {
        std::array<double, 12> chroma {};
        const auto barEnd = juce::jmin (mono.size(), barStart + barSamples);

        // Frames step by half a frame. The pos == barStart condition forces at least one frame for
        // a bar shorter than a frame, such as the last one; that frame reads past barEnd, into the
        // next bar or into zero padding.
        for (size_t pos = barStart; pos + (size_t) size <= barEnd || pos == barStart; pos += (size_t) size / 2)
        {
            std::fill (frame.begin(), frame.end(), 0.0f);
            for (size_t i = 0; i < (size_t) size && pos + i < mono.size(); ++i)
                frame[i] = mono[pos + i];

            hann.multiplyWithWindowingTable (frame.data(), (size_t) size);
            fft.performFrequencyOnlyForwardTransform (frame.data());

            for (int bin = 1; bin < size / 2; ++bin)
            {
                // Example: at 44.1 kHz, bin 10 is about 107.7 Hz. That gives MIDI 44.6, which
                // rounds to 45, pitch class 9.
                const auto freq = bin * sampleRate / size;
                if (freq < 60.0 || freq > 2000.0)
                    continue;

                const auto midi = 69.0 + 12.0 * std::log2 (freq / 440.0);
                // The double modulo keeps the class in 0..11 even if the rounded MIDI value is
                // negative.
                const auto pc = ((int) std::lround (midi) % 12 + 12) % 12;
                chroma[(size_t) pc] += (double) frame[(size_t) bin] * frame[(size_t) bin];
            }

            // Stops after a frame that reaches past barEnd; only the forced first frame of a short
            // bar can do that.
            if (pos + (size_t) size > barEnd)
                break;
        }

        previous = bestTriad (chroma, previous);
        result.bars.push_back (previous);
    }

    return result;
}
} // namespace ond::service
