// The ruler the Ardour tests measure a resampled stem's place with: it reads a shift between
// samples to well within the tenth of a sample they allow.

#include "ExportChecks.h"

#include <cmath>

using namespace ardourtest;

namespace
{
/** A bass line's worth of sines, sampled at 48 kHz from `delay` samples on. */
juce::AudioBuffer<float> tones (int length, double delay)
{
    juce::AudioBuffer<float> audio (2, length);

    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < length; ++n)
        {
            const auto t = (n - delay) / 48000.0;
            auto value = 0.0;
            for (const auto frequency : { 55.0, 110.0, 164.8, 220.0, 440.0 })
                value += 0.1 * std::sin (juce::MathConstants<double>::twoPi * frequency * t + frequency * ch);
            audio.setSample (ch, n, (float) value);
        }

    return audio;
}
} // namespace

TEST (ExportChecks, PositionOfReadsAShiftBetweenSamples)
{
    const auto reference = tones (48000, 0.0);

    for (const auto shift : { 0.0, 0.1, 0.3, -0.25, 2.6 })
    {
        const auto exported = tones (60000, 1000.0 + shift);
        EXPECT_NEAR (positionOf (exported, reference, 1000), 1000.0 + shift, 0.02) << "shifted by " << shift;
    }
}
