#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace ond
{
/** Writing of the aligner's rendered files. Any thread. */
namespace renderoutput
{
/** Fades the audio that starts at `audioStart` (after any silent lead-in) in and the end of
    the buffer out, each over 5 ms or half the audio, whichever is shorter. */
void applyEdgeFades (juce::AudioBuffer<float>& buffer, int audioStart, double sampleRate);

/** Replaces `destination` by a 16-bit PCM WAV file of the whole buffer (see replaceFileWith).
    False, with `destination` as it was, when the file cannot be written whole. */
bool writePcm16Wav (const juce::AudioBuffer<float>& buffer, double sampleRate, const juce::File& destination);
} // namespace renderoutput
} // namespace ond
