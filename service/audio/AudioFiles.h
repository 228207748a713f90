#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <string>

namespace ond::service
{
/** Reading uploads and writing results. Safe on any thread. */
namespace AudioFiles
{
/** Decodes a file in any of JUCE's basic formats, whatever its name says. Fails with a
    user-readable error when the content is not audio (or not at 8 to 96 kHz) or is longer than
    `maxSeconds`. Keeps at most two channels. */
bool read (const juce::File& file, double maxSeconds, juce::AudioBuffer<float>& audio, double& sampleRate,
           std::string& error);

/** Writes a 24-bit PCM WAV file through a temporary file moved into place. */
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);

/** A copy of samples [start, start + length) of every channel, zero-padded past the end. */
juce::AudioBuffer<float> slice (const juce::AudioBuffer<float>& audio, int64_t start, int64_t length);
} // namespace AudioFiles
} // namespace ond::service
