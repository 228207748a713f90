/*
 * Decodes uploads into float buffers, writes results as WAV files and cuts zero-padded ranges out
 * of buffers. read builds a fresh format manager on each call, checks the reader's rate, length
 * and channel count before allocating anything, then reads into a buffer of at most two channels.
 * writeWav writes into a temporary file and replaces the target only after the writer has
 * finished. slice copies just the part of the range that overlaps the source.
 */
#include "AudioFiles.h"

namespace ond::service::AudioFiles
{
bool read (const juce::File& file, double maxSeconds, juce::AudioBuffer<float>& audio, double& sampleRate,
           std::string& error)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    // A null reader (no stream, or content that no registered format recognises) is caught by the
    // check below, which gives the same error as a bad rate or an empty file.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file.createInputStream()));

    if (reader == nullptr || reader->sampleRate < 8000.0 || reader->sampleRate > 96000.0
        || reader->lengthInSamples < 1 || reader->numChannels < 1)
    {
        error = "unreadable audio";
        return false;
    }

    // Example: 600 s at 44.1 kHz is 26,460,000 samples, and with maxSeconds 300 the call fails
    // here before that buffer is allocated.
    if ((double) reader->lengthInSamples / reader->sampleRate > maxSeconds)
    {
        error = "audio longer than " + std::to_string ((int) maxSeconds) + " seconds";
        return false;
    }

    const auto channels = (int) juce::jmin (reader->numChannels, 2u);
    audio.setSize (channels, (int) reader->lengthInSamples);

    // The right channel is read only when the buffer has two channels; a mono buffer takes only
    // the reader's left channel.
    if (! reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, channels > 1))
    {
        error = "unreadable audio";
        return false;
    }

    sampleRate = reader->sampleRate;
    return true;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    juce::TemporaryFile temp (file);

    {
        // The enclosing scope destroys the writer before the move below, so the temporary file is
        // flushed and closed first.
        auto stream = temp.getFile().createOutputStream();
        if (stream == nullptr)
            return false;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> out (stream.release());
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (out.get(), sampleRate, (unsigned int) audio.getNumChannels(), 24, {}, 0));

        if (writer == nullptr)
            return false;

        // Without this release the stream would be deleted twice. On the failure path above, out
        // still owns the stream and frees it.
        out.release(); // the writer owns the stream now

        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            return false;
    }

    return temp.overwriteTargetFileWithTemporary();
}

juce::AudioBuffer<float> slice (const juce::AudioBuffer<float>& audio, int64_t start, int64_t length)
{
    juce::AudioBuffer<float> out (audio.getNumChannels(), (int) length);
    out.clear();

    // Example: with start 40 and length 20 on a 50-sample buffer, from is 40 and count is 10, so
    // the last 10 output samples stay zero.
    const auto from = juce::jlimit<int64_t> (0, audio.getNumSamples(), start);
    const auto count = juce::jlimit<int64_t> (0, audio.getNumSamples() - from, length);

    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        out.copyFrom (ch, 0, audio, ch, (int) from, (int) count);

    return out;
}
} // namespace ond::service::AudioFiles
