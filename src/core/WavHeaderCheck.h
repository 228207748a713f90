#pragma once

#include <juce_core/juce_core.h>

namespace ond
{
/** Walks the chunks of a RIFF / RF64 WAVE stream and says why JUCE's WAV reader must not
    see it, or nothing when it may (or when the stream is no WAVE file at all: other formats
    are checked on their reader).

    JUCE's reader trusts the header: a frame wider than its 5760-byte buffer (1500 channels
    of 32 bits) makes every read loop for ever, a chunk that claims more bytes than the file
    holds sends its metadata loops through gigabytes of nothing. So every chunk must lie
    inside the stream, one "fmt " chunk (PCM, IEEE float or their extensible forms, 1 to 8
    channels, 8 / 16 / 24 / 32 bits, 32 for float, 8 kHz to 384 kHz) must come before one
    "data" chunk, and the data may last at most four hours. Reads `in` from its start.
    Any thread.
*/
juce::String wavHeaderProblem (juce::InputStream& in);
} // namespace ond
