#pragma once

#include <juce_core/juce_core.h>

namespace ond
{
/** The short file a vocal check sends instead of the whole take: five excerpts spread
    evenly over the recording, back to back, as 16-bit PCM WAV at the recording's rate.
*/
namespace VocalProbe
{
/** Writes the probe of `recording` to `probe` (replacing it; the folder is created).
    Each excerpt is a fifth of the take, at most 3 s, starting at k/5 of the take.
    False when the recording cannot be read or the probe is not a real file afterwards.
    Blocking; worker threads.
*/
bool write (const juce::File& recording, const juce::File& probe);
} // namespace VocalProbe
} // namespace ond
