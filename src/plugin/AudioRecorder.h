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
*/
class AudioRecorder
{
public:
    AudioRecorder();

    /** Closes any open file (flushing it) and stops the disk thread, waiting up to 2000 ms. */
    ~AudioRecorder();

    /** Opens `file` as a new Ogg Vorbis take (deleting what was there) and arms the writer:
        afterwards `active` is set and `recording` clear. When the encoder cannot be created
        no writer is installed and false is returned. Message thread.
    */
    bool startNewFile (const juce::File& file, double newSampleRate, int numChannels);

    /** Closes the open file, if any: clears the flags and destroys the writer, which flushes
        the FIFO to disk. A file that received no samples is deleted. Message thread; safe
        while the audio thread writes.
    */
    void stopRecording();

    /** Passes one block to the writer's FIFO and counts its samples (also when the FIFO is
        full and the block is dropped). Skips the block when the writer is being replaced,
        when no writer is open or when `block` has fewer channels than the file. Audio thread.
    */
    void writeBlock (const juce::AudioBuffer<float>& block);

    /** Seconds of input passed to the writer since the file was opened (0 before a file). Any thread. */
    double secondsWritten() const;

    juce::TimeSliceThread backgroundThread { "Ondalure Recorder" };

    std::atomic<bool> active { false };
    std::atomic<bool> recording { false };
    std::atomic<juce::int64> samplesWritten { 0 };
    std::atomic<double> sampleRate { 44100.0 };

private:
    /** Destroys the writer under the lock; the caller has cleared the flags. */
    void closeWriter();

    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> threadedWriter;
    juce::CriticalSection writerLock;
    int writerChannels = 0; // guarded by writerLock
    juce::File openFile;    // message thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioRecorder)
};
} // namespace ond
