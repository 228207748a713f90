#pragma once

#include "DawStemSlot.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>
#include <vector>

namespace ond
{
/** Reads a whole stem file, resampled to `hostRate` with Lagrange interpolation when the
    rates differ by more than 1 Hz, the interpolator's latency compensated: sample 0 of the
    file is sample 0 of the result. Nothing for an unreadable or empty file; a file that
    CheckedAudioFile refuses also says why in `whyNot`. Any thread (the processor runs it
    on its pool).
*/
std::optional<juce::AudioBuffer<float>> decodeStemForHost (const juce::File& file, double hostRate,
                                                           juce::String* whyNot = nullptr);

/** Adds every slot at its place in the host timeline to `buffer`, whose first sample the
    host plays at `seconds`. A mono stem plays on every channel; no gain. Audio thread:
    never allocates.
*/
void mixDawStems (const std::vector<DawStemSlot>& slots, juce::AudioBuffer<float>& buffer,
                  double seconds, double sampleRate);
} // namespace ond
