#include "RenderOutput.h"

#include "core/WholeFile.h"

namespace ond::renderoutput
{
void applyEdgeFades (juce::AudioBuffer<float>& buffer, int audioStart, double sampleRate)
{
    const auto total = buffer.getNumSamples();
    const auto fade = juce::jmin ((int) (0.005 * sampleRate), (total - audioStart) / 2);

    if (fade <= 0)
        return;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* in = buffer.getWritePointer (ch, audioStart);
        auto* out = buffer.getWritePointer (ch, total - fade);

        for (int i = 0; i < fade; ++i)
        {
            in[i] *= (float) ((double) i / fade);
            out[i] *= (float) ((double) (fade - i) / fade);
        }
    }
}

bool writePcm16Wav (const juce::AudioBuffer<float>& buffer, double sampleRate, const juce::File& destination)
{
    // The file is encoded in memory first, so what reaches the disk can be checked whole
    // before it replaces the destination.
    juce::MemoryBlock encoded;
    const auto channels = buffer.getNumChannels();

    {
        auto stream = std::make_unique<juce::MemoryOutputStream> (encoded, false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, juce::AudioChannelSet::canonicalChannelSet (channels),
                                 16, {}, 0));

        if (writer == nullptr)
            return false;

        stream.release(); // now owned by the writer

        // Destroying the writer completes the file's header.
        if (! writer->writeFromFloatArrays (buffer.getArrayOfReadPointers(), channels, buffer.getNumSamples()))
            return false;
    }

    return replaceFileWith (destination, encoded.getData(), encoded.getSize());
}
} // namespace ond::renderoutput
