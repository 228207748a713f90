#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

namespace ond
{
/** Writes a take to an Ogg Vorbis file without blocking the audio thread.

    The message thread opens and closes the file; the audio thread hands input blocks to a
    FIFO that "Ondalure Recorder" drains into the encoder. The flags are shared between
    the two: `active` says a file is open (the take is armed or recording), `recording`
    says the audio thread writes its blocks. The audio thread only try-locks `writerLock`.

    The file always holds as many samples as the audio thread handed in: a block that finds
    no room in the FIFO (the disk thread fell behind) becomes silence of the same length,
    written as soon as there is room again, at the latest when the file is closed.
*/
class AudioRecorder
{
public:
    /** `fifoSeconds` is how far the disk thread may fall behind before blocks turn into silence. */
    explicit AudioRecorder (double fifoSeconds = 8.0);

    /** Closes any open file (flushing it) and stops the disk thread, waiting up to 2000 ms. */
    ~AudioRecorder();

    /** Opens `file` as a new Ogg Vorbis take (deleting what was there) and arms the writer:
        afterwards `active` is set and `recording` clear. When the file cannot be created or
        the encoder refuses the rate or channel count, nothing is armed, no file is left
        behind, and false is returned with the reason for the user in `error`. Message thread.
    */
    bool startNewFile (const juce::File& file, double newSampleRate, int numChannels, juce::String& error);

    /** Ends the take: clears `recording` (also when no file is open) and, when a file is
        open, destroys the writer, which flushes the FIFO to disk. A file that received no
        samples is deleted. Message thread; safe while the audio thread writes.
    */
    void stopRecording();

    /** Passes one block to the writer's FIFO and counts its samples. A block the FIFO has no
        room for, or with fewer channels than the file, is counted and later written as
        silence. Skips the block when the writer is being replaced, when no writer is open
        or when `recording` is clear. Audio thread.
    */
    void writeBlock (const juce::AudioBuffer<float>& block);

    /** Seconds of input passed to the writer since the file was opened (0 before a file). Any thread. */
    double secondsWritten() const;

    /** The file of the open (or last) take; none before a take. Message thread. */
    juce::File takeFile() const { return openFile; }

    /** A write to the open (or last) file failed, e.g. the disk is full. Any thread. */
    bool hasFailed() const { return writeFailed; }

    /** True once for each file whose writing failed; the caller reports it. Message thread. */
    bool takeFailureReport();

    juce::TimeSliceThread backgroundThread { "Ondalure Recorder" };

    std::atomic<bool> active { false };
    std::atomic<bool> recording { false };
    std::atomic<juce::int64> samplesWritten { 0 };
    std::atomic<double> sampleRate { 44100.0 };

private:
    /** Destroys the writer under the lock, writing the silence still owed first; the caller
        has cleared the flags.
    */
    void closeWriter();

    /** Writes owed silence into the FIFO; true when none is owed any more. Under writerLock. */
    bool writeOwedSilence();

    const double fifoSeconds;
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> threadedWriter;
    juce::CriticalSection writerLock;
    int writerChannels = 0;           // guarded by writerLock
    juce::int64 owedSilence = 0;      // guarded by writerLock
    juce::AudioBuffer<float> silence; // zeros; sized while no writer is open
    std::atomic<bool> writeFailed { false };
    bool failureReported = false;     // message thread
    juce::File openFile;              // message thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioRecorder)
};
} // namespace ond
