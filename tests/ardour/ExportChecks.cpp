/*
 * Reads exported audio and measures it against a reference: exact comparison, silence outside a
 * range, the span that sounds, and a position between samples from cross-correlation. sampleOf
 * reads silence beyond a buffer's ends, so shifted indices need no range checks.
 */
#include "ExportChecks.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace ardourtest
{
namespace
{
float sampleOf (const juce::AudioBuffer<float>& audio, int channel, juce::int64 index)
{
    // A channel past the last is clamped to it, so a mono stem is compared with both channels of a
    // stereo export.
    if (index < 0 || index >= audio.getNumSamples())
        return 0.0f;

    return audio.getSample (juce::jmin (channel, audio.getNumChannels() - 1), (int) index);
}
} // namespace

juce::AudioBuffer<float> readAudio (const juce::File& file, double& rate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    // An unreadable file gives rate 0 and an empty buffer.
    rate = reader != nullptr ? reader->sampleRate : 0.0;

    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

::testing::AssertionResult holdsExactly (const juce::AudioBuffer<float>& exported, const juce::AudioBuffer<float>& stem,
                                         juce::int64 start)
{
    for (int ch = 0; ch < exported.getNumChannels(); ++ch)
        for (int n = 0; n < exported.getNumSamples(); ++n)
        {
            // With start 100, sample 100 wants stem sample 0, while sample 50 wants silence, as
            // does every sample past the stem's end.
            const auto want = sampleOf (stem, ch, n - start);

            if (exported.getSample (ch, n) != want)
                return ::testing::AssertionFailure() << "channel " << ch << ", sample " << n << " (stem sample " << n - start
                                                     << "; the take starts at " << start << "): " << exported.getSample (ch, n)
                                                     << " where the stem has " << want;
        }

    return ::testing::AssertionSuccess();
}

::testing::AssertionResult silentOutside (const juce::AudioBuffer<float>& exported, juce::int64 from, juce::int64 to)
{
    for (int ch = 0; ch < exported.getNumChannels(); ++ch)
        for (int n = 0; n < exported.getNumSamples(); ++n)
            if ((n < from || n >= to) && exported.getSample (ch, n) != 0.0f)
                return ::testing::AssertionFailure() << "channel " << ch << ", sample " << n << " is " << exported.getSample (ch, n)
                                                     << " outside the stem's place [" << from << ", " << to << ")";

    return ::testing::AssertionSuccess();
}

juce::Range<juce::int64> soundingRange (const juce::AudioBuffer<float>& audio)
{
    juce::int64 first = -1, end = -1;

    // getMagnitude takes the largest absolute value over all channels; sound only at samples 5 and
    // 9 gives {5, 10}, and no sound at all gives {0, 0}.
    for (int n = 0; n < audio.getNumSamples(); ++n)
        if (audio.getMagnitude (n, 1) > 0.0f)
        {
            first = first < 0 ? n : first;
            end = n + 1;
        }

    return { juce::jmax ((juce::int64) 0, first), juce::jmax ((juce::int64) 0, end) };
}

double positionOf (const juce::AudioBuffer<float>& exported, const juce::AudioBuffer<float>& reference, juce::int64 near)
{
    constexpr int radius = 8;
    double correlation[2 * radius + 1] {};

    // 17 lags, -8 to 8, each summed over all channels and the whole length of the reference.
    for (int lag = -radius; lag <= radius; ++lag)
        for (int ch = 0; ch < exported.getNumChannels(); ++ch)
            for (int n = 0; n < reference.getNumSamples(); ++n)
                correlation[lag + radius] += (double) sampleOf (exported, ch, near + lag + n) * sampleOf (reference, ch, n);

    int peak = 1;
    // Indices 1 to 15 only, so the peak always has two neighbours.
    for (int i = 2; i < 2 * radius; ++i)
        if (correlation[i] > correlation[peak])
            peak = i;

    const auto before = correlation[peak - 1], at = correlation[peak], after = correlation[peak + 1];
    const auto curvature = before - 2.0 * at + after;
    // The parabola's vertex, used only for a maximum: before 1, at 3 and after 2 give curvature -3
    // and an offset of +1/6 towards after.
    const auto between = curvature < 0.0 ? 0.5 * (before - after) / curvature : 0.0;
    return (double) near + (peak - radius) + between;
}
} // namespace ardourtest
