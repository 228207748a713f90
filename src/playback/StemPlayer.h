#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>
#include <vector>

namespace ond
{
/** One file loaded into a StemPlayer. */
struct StemTrack
{
    juce::String name;    ///< label given at load ("recording", "clip" or a stem name)
    juce::String path;    ///< full path of the file
    bool enabled = true;  ///< starts with the player
    float gain = 1.0f;
    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;
    juce::AudioTransportSource transport;
};

/** A list of audio files, each played by its own transport, summed by one mixer.

    The processor owns two (the recording and the generated side) and pulls `mixer`
    from its audio callback. Loading, clearing and starting happen on the message
    thread; the mixer's own lock guards its input list while the audio thread renders.
    Files are read ahead on a background thread, so the audio thread never reads a file.
    Nothing listens to the transports, so a track that ends on the audio thread posts no
    message from there; whoever needs to know polls isPlaying() on the message thread.
*/
class StemPlayer
{
public:
    StemPlayer();
    ~StemPlayer();

    /** Loads `file` as a new track; an unreadable file adds nothing. Message thread. */
    void loadStem (const juce::String& name, const juce::File& file);

    /** Stops and removes every track. Message thread. */
    void clearStems();

    /** Starts every enabled track. Message thread. */
    void play();

    /** Stops every track. */
    void stop();

    /** Whether any track plays (a track that reached its end has stopped). Message thread. */
    bool isPlaying() const;

    /** Moves every track whose sample rate is known to `seconds`. */
    void setPositionAll (double seconds);

    /** The longest track in seconds (a track whose sample rate is unknown counts as 0). */
    double lengthSeconds() const;

    /** Stores the audio settings and prepares the mixer; a block size below 2 counts as 1. */
    void prepare (double newSampleRate, int newBlockSize);

    /** Stops the tracks, releases the mixer and detaches every reader. */
    void release();

    std::vector<std::unique_ptr<StemTrack>> tracks;
    juce::MixerAudioSource mixer;
    double sampleRate = 44100.0;
    int blockSize = 512;
    bool prepared = false;

    /** Output gain (0 muted, 0.5011872 at -6 dB, else 1). Written by the editor, read by the audio thread. */
    std::atomic<float> gain { 1.0f };

private:
    /** The thread that reads every player's files ahead of the audio thread. */
    struct ReadAheadThread : juce::TimeSliceThread
    {
        ReadAheadThread() : juce::TimeSliceThread ("Ondalure Preview") { startThread(); }
        ~ReadAheadThread() override { stopThread (2000); }
    };

    juce::SharedResourcePointer<ReadAheadThread> readAheadThread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StemPlayer)
};
} // namespace ond
