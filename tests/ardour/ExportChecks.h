#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

namespace ardourtest
{
/** Reads an audio file whole; `rate` is set to its sample rate (0 when it cannot be read). */
juce::AudioBuffer<float> readAudio (const juce::File& file, double& rate);

/** Whether `exported` holds `stem` sample for sample from sample `start` on, and exact silence
    before and after it; otherwise where it first differs.
*/
::testing::AssertionResult holdsExactly (const juce::AudioBuffer<float>& exported, const juce::AudioBuffer<float>& stem,
                                         juce::int64 start);

/** Whether `exported` is exactly silent before sample `from` and from sample `to` on. */
::testing::AssertionResult silentOutside (const juce::AudioBuffer<float>& exported, juce::int64 from, juce::int64 to);

/** The first and one past the last sample where `audio` is not silent. */
juce::Range<juce::int64> soundingRange (const juce::AudioBuffer<float>& audio);

/** Where `reference` lies in `exported`, searched within 8 samples of `near`: the peak of their
    cross-correlation, placed between samples by the parabola through it and its neighbours.
*/
double positionOf (const juce::AudioBuffer<float>& exported, const juce::AudioBuffer<float>& reference, juce::int64 near);
} // namespace ardourtest
