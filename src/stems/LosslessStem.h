#pragma once

#include <juce_core/juce_core.h>

namespace ond
{
/** Stores a downloaded WAV stem as FLAC at its own bit depth: the same samples in about half
    the room, which every saved project that embeds the stem carries too.

    Returns the FLAC file beside `wav` (same name, ".flac") once it is written whole and
    reads back as long as the WAV, which is then deleted; otherwise `wav` as it was (a float
    or 8- or 32-bit WAV, which FLAC does not hold, a refused or unreadable file, a full disk).
    Blocking; worker thread.
*/
juce::File storeLosslessly (const juce::File& wav);
} // namespace ond
