/*
 * Synthesises drum hits by adding them into a buffer. The hit type sets the length and the sound,
 * a generator seeded per type supplies the noise, and each sample is added equally to every
 * channel scaled by gain. Overlapping hits therefore sum, and repeated calls give the same sound.
 */
#include "DrumSynth.h"

#include <cmath>

namespace ond::service::DrumSynth
{
void addHit (juce::AudioBuffer<float>& out, double sampleRate, int64_t start, Hit hit, float gain)
{
    const auto seconds = hit == Hit::kick ? 0.35 : hit == Hit::snare ? 0.2 : 0.05;
    // Example: a kick at 44.1 kHz lasts 0.35 s, which is 15,435 samples; the end is clipped to the
    // buffer.
    const auto end = juce::jmin<int64_t> (out.getNumSamples(), start + (int64_t) (seconds * sampleRate));
    // The seed depends only on the hit type, so every hit of one type has the same noise.
    uint32_t seed = 22222u + (uint32_t) hit;
    double phase = 0.0;
    float previousNoise = 0.0f;

    // A negative start skips the samples before the buffer, but t is still measured from the true
    // start, so the tail decays from the right point.
    for (auto i = juce::jmax<int64_t> (start, 0); i < end; ++i)
    {
        const auto t = (double) (i - start) / sampleRate;
        seed = seed * 1664525u + 1013904223u;
        const auto noise = (float) ((seed >> 8) & 0xffff) / 32768.0f - 1.0f;
        float v = 0.0f;

        switch (hit)
        {
            case Hit::kick:
                // The pitch glides from 120 Hz down towards 45 Hz. The phase is accumulated rather
                // than computed from t, so the sweep stays continuous.
                phase += juce::MathConstants<double>::twoPi * (45.0 + 75.0 * std::exp (-t * 30.0)) / sampleRate;
                v = (float) (std::sin (phase) * std::exp (-t * 9.0));
                break;
            case Hit::snare:
                phase += juce::MathConstants<double>::twoPi * 185.0 / sampleRate;
                v = (float) ((0.6 * noise + 0.4 * std::sin (phase)) * std::exp (-t * 18.0));
                break;
            case Hit::hat:
                v = (float) (0.5 * (noise - previousNoise) * std::exp (-t * 70.0)); // a first difference: mostly highs
                break;
        }

        previousNoise = noise;

        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            out.addSample (ch, (int) i, v * gain);
    }
}
} // namespace ond::service::DrumSynth
