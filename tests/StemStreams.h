#pragma once

#include "plugin/DawStemStream.h"

#include <memory>

namespace ondtest
{
/** A host-synced stem stream of `audio` at `rate`, read from an in-memory float WAV file and
    filled from the stem's start, as the pool fills one before installing it. */
inline std::shared_ptr<ond::DawStemStream> streamOf (const juce::AudioBuffer<float>& audio, double rate)
{
    auto data = std::make_shared<juce::MemoryBlock>();

    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::MemoryOutputStream (*data, false), rate,
                                                                               (unsigned) audio.getNumChannels(), 32, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (new juce::MemoryInputStream (*data, true), true));
    auto stream = std::make_shared<ond::DawStemStream> (std::move (reader), juce::File());
    stream->fillFrom (0);
    return stream;
}

/** What `stream` holds of positions [first, first + count), one channel per stem channel. */
inline juce::AudioBuffer<float> samplesOf (const ond::DawStemStream& stream, juce::int64 first, int count)
{
    juce::AudioBuffer<float> out (stream.numChannels(), count);
    out.clear();
    stream.addTo (out, 0, first, count);
    return out;
}
} // namespace ondtest
