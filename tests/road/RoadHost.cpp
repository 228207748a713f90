/*
 * Stands in for a DAW around one processor, acting as its play head. A high-priority thread
 * renders a block every blockSize/rate seconds divided by speed. play, stop and setSong are called
 * from another thread and meet the audio thread through atomics for the transport state, the host
 * time, the count of rendered blocks and the captured length. While playing, each block takes the
 * song's slice at the host time, runs processBlock, appends the output to the capture, and
 * advances the time. While stopped, silence is processed and time stands still.
 */
#include "RoadHost.h"

namespace ondtest
{
RoadHost::RoadHost (juce::AudioProcessor& p, double timesFaster)
    : juce::Thread ("road host audio"), processor (p), speed (timesFaster)
{
    // The processor is prepared before the thread starts, so the first processBlock already sees
    // the configuration.
    processor.setPlayConfigDetails (2, 2, rate, blockSize);
    processor.prepareToPlay (rate, blockSize);
    processor.setPlayHead (this);
    startThread (juce::Thread::Priority::high);
}

RoadHost::~RoadHost()
{
    // The thread stops before the play head is detached and resources are released, so no block
    // runs against a released processor.
    stopThread (2000);
    processor.setPlayHead (nullptr);
    processor.releaseResources();
}

void RoadHost::setSong (juce::AudioBuffer<float> audio, double startSec)
{
    jassert (! playing);
    song = std::move (audio);
    songStart = startSec;
}

void RoadHost::play (double startSec, double captureSeconds)
{
    jassert (! playing);
    // For example, 30 s gives 1,323,000 samples. A length of 0 leaves the buffer empty, which
    // makes captured() true at once.
    capture.setSize (2, (int) std::llround (captureSeconds * rate));
    capture.clear();
    captureFilled = 0;
    seconds = startSec;
    playing = true;
}

void RoadHost::stop()
{
    playing = false;
    // Returns once 40 more blocks have been rendered, or early if the thread has ended.
    const auto until = blocks.load() + 40;

    while (blocks.load() < until && isThreadRunning())
        juce::Thread::sleep (1);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> RoadHost::getPosition() const
{
    PositionInfo info;
    info.setTimeInSeconds (seconds.load());
    // At 120 bpm there are two beats per second, so 3 s is ppq 6.
    info.setPpqPosition (seconds.load() * 2.0); // 120 bpm
    info.setTimeSignature (TimeSignature { 4, 4 });
    info.setIsPlaying (playing.load());
    return info;
}

void RoadHost::renderBlock (juce::AudioBuffer<float>& io)
{
    io.clear();
    const auto moving = playing.load();
    // This is the song sample under the host time. For example, host time 10.5 s with the song
    // starting at 10 s gives sample 22050. Before the song starts the index is negative, and those
    // samples stay silent.
    const auto first = (juce::int64) std::llround ((seconds.load() - songStart) * rate);

    if (moving)
        for (int i = 0; i < blockSize; ++i)
            if (first + i >= 0 && first + i < song.getNumSamples())
                for (int ch = 0; ch < 2; ++ch)
                    io.setSample (ch, i, song.getSample (ch, (int) (first + i)));

    juce::MidiBuffer midi;
    processor.processBlock (io, midi);

    if (moving)
    {
        const auto kept = captureFilled.load();
        // Once the capture is full, n is 0 or less: nothing is copied, and jmax keeps the count
        // from falling.
        const auto n = juce::jmin (blockSize, capture.getNumSamples() - kept);

        for (int ch = 0; ch < 2 && n > 0; ++ch)
            capture.copyFrom (ch, kept, io, ch, 0, n);

        captureFilled = kept + juce::jmax (0, n);
        seconds = seconds.load() + blockSize / rate;
    }
}

void RoadHost::run()
{
    juce::AudioBuffer<float> io (2, blockSize);
    // For example, speed 4 gives about 11.6 ms / 4 ≈ 2.9 ms per block.
    const auto blockMs = blockSize / rate * 1000.0 / speed;
    auto next = juce::Time::getMillisecondCounterHiRes();

    while (! threadShouldExit())
    {
        renderBlock (io);
        blocks += 1;
        next += blockMs;
        const auto wait = next - juce::Time::getMillisecondCounterHiRes();

        // Sleeps are truncated to whole milliseconds. When rendering falls behind, the schedule
        // restarts from now instead of bursting to catch up.
        if (wait > 0.0)
            juce::Thread::sleep ((int) wait);
        else
            next = juce::Time::getMillisecondCounterHiRes();
    }
}
} // namespace ondtest
