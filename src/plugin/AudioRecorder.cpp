#include "AudioRecorder.h"

namespace ond
{
namespace
{
constexpr int fifoSamples = 32768;
constexpr int streamBufferBytes = 16384;
constexpr int vorbisQualityIndex = 8; // VBR quality 0.8
} // namespace

AudioRecorder::AudioRecorder()
{
    backgroundThread.startThread();
}

AudioRecorder::~AudioRecorder()
{
    stopRecording();
    backgroundThread.stopThread (2000);
}

bool AudioRecorder::startNewFile (const juce::File& file, double newSampleRate, int numChannels)
{
    stopRecording();

    sampleRate = newSampleRate;
    samplesWritten = 0;
    openFile = file;
    file.deleteFile();

    auto stream = std::make_unique<juce::FileOutputStream> (file, streamBufferBytes);

    if (! stream->openedOk())
        return false;

    juce::OggVorbisAudioFormat ogg;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        ogg.createWriterFor (stream.get(), newSampleRate, (unsigned int) numChannels, 0, {}, vorbisQualityIndex));

    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns it now

    auto threaded = std::make_unique<juce::AudioFormatWriter::ThreadedWriter> (writer.release(), backgroundThread, fifoSamples);

    const juce::ScopedLock sl (writerLock);
    threadedWriter = std::move (threaded);
    writerChannels = numChannels;
    recording = false;
    active = true;
    return true;
}

void AudioRecorder::stopRecording()
{
    if (! active)
        return;

    recording = false;
    active = false;
    closeWriter();

    // The Vorbis headers alone exceed the size of a usable recording: a take that never
    // received a block must not look like one.
    if (samplesWritten == 0)
        openFile.deleteFile();
}

void AudioRecorder::closeWriter()
{
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> old;

    {
        const juce::ScopedLock sl (writerLock);
        old = std::move (threadedWriter);
        writerChannels = 0;
    }

    // Flushing the FIFO to disk happens here, outside the lock the audio thread tries.
    old.reset();
}

void AudioRecorder::writeBlock (const juce::AudioBuffer<float>& block)
{
    const juce::ScopedTryLock sl (writerLock);

    if (! sl.isLocked() || threadedWriter == nullptr || ! recording)
        return;

    if (block.getNumChannels() >= writerChannels)
        threadedWriter->write (block.getArrayOfReadPointers(), block.getNumSamples());

    samplesWritten += block.getNumSamples();
}

double AudioRecorder::secondsWritten() const
{
    const auto rate = sampleRate.load();
    return rate > 0.0 ? (double) samplesWritten.load() / rate : 0.0;
}
} // namespace ond
