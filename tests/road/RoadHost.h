#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace ondtest
{
/** The host around a processor: an audio thread that calls processBlock in stereo blocks of
    512 samples at 44.1 kHz, `speed` times faster than real time, also while the transport is
    stopped, as a DAW does. While the transport runs the track's input is the song at the
    transport's place (silence outside it) and the output can be captured.
*/
class RoadHost : private juce::Thread,
                 private juce::AudioPlayHead
{
public:
    static constexpr double rate = 44100.0;
    static constexpr int blockSize = 512;

    RoadHost (juce::AudioProcessor& processor, double speed);
    ~RoadHost() override;

    /** The track's audio: `song` plays at host time `startSec`. Only while stopped. */
    void setSong (juce::AudioBuffer<float> song, double startSec);

    /** Starts the transport at host time `startSec`; with `captureSeconds` > 0 the output of
        that many seconds from `startSec` on is kept. Only while stopped. */
    void play (double startSec, double captureSeconds = 0.0);

    /** Stops the transport and waits for 40 still blocks (a take ends after 16). */
    void stop();

    /** Host time now, in seconds. */
    double now() const { return seconds.load(); }

    /** Whether the output asked for by `play` has been kept whole. */
    bool captured() const { return captureFilled.load() >= capture.getNumSamples(); }

    /** The output kept since `play`. */
    const juce::AudioBuffer<float>& output() const { return capture; }

private:
    void run() override;
    juce::Optional<PositionInfo> getPosition() const override;
    void renderBlock (juce::AudioBuffer<float>& io);

    juce::AudioProcessor& processor;
    const double speed;
    juce::AudioBuffer<float> song, capture;
    double songStart = 0.0;
    std::atomic<bool> playing { false };
    std::atomic<double> seconds { 0.0 };
    std::atomic<juce::int64> blocks { 0 };
    std::atomic<int> captureFilled { 0 };
};
} // namespace ondtest
