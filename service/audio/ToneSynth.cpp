/*
 * Renders pitched notes by adding them into a buffer. Each note is first built in a mono scratch
 * vector, either by summing decaying partials from a per-timbre table or from a plucked delay
 * line. It is then shaped by an attack and release envelope and added to the output with
 * constant-power panning. Notes overlap by summing. No random state survives between calls, so the
 * same arguments always give the same samples.
 */
#include "ToneSynth.h"

#include <cmath>
#include <complex>
#include <vector>

namespace ond::service::ToneSynth
{
namespace
{
struct Partial
{
    double ratio;
    float amplitude;
    double decayPerSecond;
};

// Pluck has no partials; addNote sends it to addPluck and never asks for its table.
std::vector<Partial> partialsOf (Timbre timbre)
{
    switch (timbre)
    {
        case Timbre::piano: return { { 1, 1.0f, 2.5 }, { 2, 0.5f, 4.0 }, { 3, 0.25f, 6.0 }, { 4, 0.12f, 8.0 } };
        case Timbre::pad: return { { 1, 1.0f, 0.0 }, { 1.004, 0.7f, 0.0 }, { 2, 0.35f, 0.0 }, { 2.996, 0.15f, 0.0 } };
        case Timbre::bass: return { { 1, 1.0f, 1.5 }, { 2, 0.3f, 3.0 } };
        case Timbre::lead: return { { 1, 1.0f, 1.0 }, { 3, 0.33f, 1.5 }, { 5, 0.2f, 2.0 }, { 7, 0.14f, 2.5 } };
        case Timbre::pluck: break;
    }
    return {};
}

float envelope (Timbre timbre, double t, double length)
{
    // Pad gets a 150 ms attack and a 200 ms release; every other timbre gets 5 ms and 30 ms.
    const auto attack = timbre == Timbre::pad ? 0.15 : 0.005;
    const auto release = timbre == Timbre::pad ? 0.2 : 0.03;
    auto e = juce::jmin (1.0, t / attack);
    // In a note shorter than attack plus release the two ramps overlap, so its peak stays below 1.
    if (t > length - release)
        e *= juce::jmax (0.0, (length - t) / release);
    return (float) e;
}

void addPluck (std::vector<float>& note, double sampleRate, double freq)
{
    // The delay line is one period long. Example: 440 Hz at 44.1 kHz gives 100 samples. The
    // minimum of 2 gives each sample a neighbour to average with.
    const auto period = juce::jmax (2, (int) std::lround (sampleRate / freq));
    std::vector<float> line ((size_t) period);
    uint32_t seed = 0x9e3779b9u ^ (uint32_t) period;

    for (auto& s : line)
    {
        seed = seed * 1664525u + 1013904223u;
        s = (float) ((seed >> 8) & 0xffff) / 32768.0f - 1.0f;
    }

    size_t pos = 0;
    for (auto& s : note)
    {
        const auto next = (pos + 1) % line.size();
        const auto value = line[pos];
        // Each step replaces a sample with 0.996 of its mean with the next one, so the loop loses
        // energy each period and high frequencies fade fastest.
        line[pos] = 0.498f * (line[pos] + line[next]);
        s = value;
        pos = next;
    }
}
} // namespace

void addNote (juce::AudioBuffer<float>& out, double sampleRate, int64_t start, int64_t length, int midiNote,
              float gain, Timbre timbre, float pan)
{
    // A note that starts before the buffer is dropped entirely; a drum hit in the same position
    // would be clipped instead.
    const auto end = juce::jmin<int64_t> (out.getNumSamples(), start + length);
    if (start < 0 || end <= start)
        return;

    // MIDI 69 is 440 Hz and each 12 semitones double the frequency; note 57 gives 220 Hz.
    const auto freq = 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
    std::vector<float> note ((size_t) (end - start), 0.0f);

    if (timbre == Timbre::pluck)
    {
        addPluck (note, sampleRate, freq);
    }
    else
    {
        const auto partials = partialsOf (timbre);
        float norm = 0.0f;
        // Dividing by the sum of the amplitudes keeps the partials' combined starting peak at or
        // below 1.
        for (auto& p : partials)
            norm += p.amplitude;

        for (auto& p : partials)
        {
            // Partials at or above 0.45 of the sample rate are skipped so they stay below Nyquist.
            // norm still counts them, so very high notes come out quieter.
            if (freq * p.ratio >= sampleRate * 0.45)
                continue;

            // A decaying sine as a rotating phasor: one complex multiplication per sample.
            const auto step = std::polar (std::exp (-p.decayPerSecond / sampleRate),
                                          juce::MathConstants<double>::twoPi * freq * p.ratio / sampleRate);
            // The phasor starts at phase zero, so each partial's imaginary part begins at 0.
            std::complex<double> phasor (1.0, 0.0);
            const auto amplitude = p.amplitude / norm;

            for (auto& s : note)
            {
                s += amplitude * (float) phasor.imag();
                phasor *= step;
            }
        }
    }

    const auto seconds = (double) note.size() / sampleRate;
    // Constant-power pan: pan 0 gives each side about 0.707 × gain, and pan 1 sends everything to
    // the right.
    const float left = gain * std::sqrt (0.5f * (1.0f - pan)), right = gain * std::sqrt (0.5f * (1.0f + pan));

    for (size_t i = 0; i < note.size(); ++i)
    {
        const auto v = note[i] * envelope (timbre, (double) i / sampleRate, seconds);
        out.addSample (0, (int) start + (int) i, v * left);
        // A mono buffer receives only the left share.
        if (out.getNumChannels() > 1)
            out.addSample (1, (int) start + (int) i, v * right);
    }
}
} // namespace ond::service::ToneSynth
