#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace ond::service
{
/** Vocal removal for the stand-in: the voice band (250 Hz – 3.5 kHz, two cascaded
    second-order band-pass sections) is turned down by 18 dB and everything else is kept.
    Safe on any thread. */
namespace VocalRemover
{
void process (juce::AudioBuffer<float>& audio, double sampleRate);
}
} // namespace ond::service
