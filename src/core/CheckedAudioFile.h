#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace ond
{
/** The one way the plug-in opens an audio file for decoding (host-synced stems, the
    players, the waveform views, trims and renders, the aligner, the vocal probe).

    A reader comes back only for a regular file (no device or pipe, whose reads never end)
    whose header passed the checks: a WAV header is
    walked before JUCE's reader parses it (see wavHeaderProblem), and every reader, whatever
    its format, must declare 1 to 8 channels, 8 / 16 / 24 / 32 bits per sample (float data
    only at 32 bits in WAV and AIFF), 8 kHz to 384 kHz, a length of at most four hours and,
    for uncompressed formats, no more frames than the file's bytes hold. JUCE's readers loop
    for ever or exhaust memory on headers that break these rules.
*/
class CheckedAudioFile
{
public:
    /** Opens `file` through the basic formats (WAV, AIFF, FLAC, Ogg Vorbis, MP3). Null for a
        refused or unreadable file, with the reason for the user in `whyNot` when given.
        Any thread.
    */
    static std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file, juce::String* whyNot = nullptr);

    /** Why `reader`, opened on a file of `fileBytes` bytes, must not be read; empty when it may. Any thread. */
    static juce::String readerProblem (const juce::AudioFormatReader& reader, juce::int64 fileBytes);
};
} // namespace ond
