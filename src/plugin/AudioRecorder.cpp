#include "AudioRecorder.h"

namespace ond
{
namespace
{
constexpr int streamBufferBytes = 16384;
constexpr int vorbisQualityIndex = 8; // VBR quality 0.8
constexpr int silenceChunk = 4096;
constexpr int closeWaitMs = 30000;

/** A file stream that remembers a failed write (a full disk, a lost volume) in `failed`.
    Written only by the disk thread, so nothing else has to watch the stream itself.
*/
class WatchedFileStream : public juce::FileOutputStream
{
public:
    WatchedFileStream (const juce::File& target, std::atomic<bool>& failedFlag)
        : juce::FileOutputStream (target, streamBufferBytes), failed (failedFlag) {}

    ~WatchedFileStream() override { flush(); }

    bool write (const void* data, size_t numBytes) override
    {
        const auto ok = juce::FileOutputStream::write (data, numBytes);
        noteStatus (ok);
        return ok;
    }

    void flush() override
    {
        juce::FileOutputStream::flush();
        noteStatus (true);
    }

private:
    void noteStatus (bool ok)
    {
        if (! ok || getStatus().failed())
            failed = true;
    }

    std::atomic<bool>& failed;
};

/** "384", "352.8": a rate in kHz as a person writes it. */
juce::String kiloHertz (double rate)
{
    const auto k = rate / 1000.0;
    return k == std::floor (k) ? juce::String ((juce::int64) k) : juce::String (k, 1);
}
} // namespace

AudioRecorder::AudioRecorder (double fifoLengthSeconds)
    : fifoSeconds (fifoLengthSeconds)
{
    backgroundThread.startThread();
}

AudioRecorder::~AudioRecorder()
{
    stopRecording();
    backgroundThread.stopThread (2000);
}

bool AudioRecorder::startNewFile (const juce::File& file, double newSampleRate, int numChannels, juce::String& error)
{
    stopRecording();

    sampleRate = newSampleRate;
    samplesWritten = 0;
    writeFailed = false;
    failureReported = false;
    openFile = file;
    file.deleteFile();

    auto stream = std::make_unique<WatchedFileStream> (file, writeFailed);

    if (! stream->openedOk())
    {
        error = "Can't write the recording";
        return false;
    }

    juce::OggVorbisAudioFormat ogg;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        ogg.createWriterFor (stream.get(), newSampleRate, (unsigned int) numChannels, 0, {}, vorbisQualityIndex));

    if (writer == nullptr)
    {
        stream.reset();
        file.deleteFile();
        error = "Can't record at " + kiloHertz (newSampleRate) + " kHz";
        return false;
    }

    stream.release(); // the writer owns it now

    silence.setSize (numChannels, silenceChunk);
    silence.clear();

    const auto fifoSamples = juce::jmax (silenceChunk, (int) (fifoSeconds * newSampleRate));
    auto threaded = std::make_unique<juce::AudioFormatWriter::ThreadedWriter> (writer.release(), backgroundThread, fifoSamples);

    const juce::ScopedLock sl (writerLock);
    threadedWriter = std::move (threaded);
    writerChannels = numChannels;
    owedSilence = 0;
    recording = false;
    active = true;
    return true;
}

void AudioRecorder::stopRecording()
{
    // Cleared even without a file: a take must never stay "recording" with nothing open.
    recording = false;

    if (! active.exchange (false))
        return;

    closeWriter();

    // The Vorbis headers alone exceed the size of a usable recording: a take that never
    // received a block must not look like one.
    if (samplesWritten == 0)
        openFile.deleteFile();
}

void AudioRecorder::closeWriter()
{
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> old;
    juce::int64 owed = 0;

    {
        const juce::ScopedLock sl (writerLock);
        old = std::move (threadedWriter);
        owed = std::exchange (owedSilence, 0);
        writerChannels = 0;
    }

    // Silence still owed ends the take; the disk thread makes room for it as it drains the
    // FIFO. Waiting is bounded for a disk that stopped answering altogether.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) closeWaitMs;

    while (old != nullptr && owed > 0 && juce::Time::getMillisecondCounter() < deadline)
    {
        const auto n = (int) juce::jmin (owed, (juce::int64) silence.getNumSamples());

        if (old->write (silence.getArrayOfReadPointers(), n))
            owed -= n;
        else
            juce::Thread::sleep (2);
    }

    // Flushing the FIFO to disk happens here, outside the lock the audio thread tries.
    old.reset();
}

bool AudioRecorder::writeOwedSilence()
{
    while (owedSilence > 0)
    {
        const auto n = (int) juce::jmin (owedSilence, (juce::int64) silence.getNumSamples());

        if (! threadedWriter->write (silence.getArrayOfReadPointers(), n))
            return false;

        owedSilence -= n;
    }

    return true;
}

void AudioRecorder::writeBlock (const juce::AudioBuffer<float>& block)
{
    const juce::ScopedTryLock sl (writerLock);

    if (! sl.isLocked() || threadedWriter == nullptr || ! recording)
        return;

    const auto n = block.getNumSamples();

    // Order matters: what is owed goes first, so every sample keeps its place in time.
    const auto written = writeOwedSilence() && block.getNumChannels() >= writerChannels
                         && threadedWriter->write (block.getArrayOfReadPointers(), n);

    if (! written)
        owedSilence += n;

    samplesWritten += n;
}

double AudioRecorder::secondsWritten() const
{
    const auto rate = sampleRate.load();
    return rate > 0.0 ? (double) samplesWritten.load() / rate : 0.0;
}

bool AudioRecorder::takeFailureReport()
{
    if (! writeFailed || failureReported)
        return false;

    failureReported = true;
    return true;
}
} // namespace ond
