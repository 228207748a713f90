#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace ondtest
{
/** A play head the tests move by hand, like a host's transport. */
class ScriptedPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};

        PositionInfo info;
        info.setTimeInSeconds (seconds);
        info.setPpqPosition (ppq);
        info.setTimeSignature (TimeSignature { numerator, 4 });
        info.setIsPlaying (playing);
        info.setBpm (120.0);
        info.setIsLooping (loop.has_value());

        if (loop.has_value())
            info.setLoopPoints (*loop);

        return info;
    }

    /** Moves the transport by one block when it is playing; past the end of the loop, if
        any, it goes on as far past the loop's start. */
    void advance (int numSamples, double sampleRate)
    {
        if (! playing)
            return;

        seconds += numSamples / sampleRate;
        ppq += numSamples / sampleRate * 2.0; // 120 bpm

        if (loop.has_value() && ppq >= loop->ppqEnd)
        {
            const auto length = loop->ppqEnd - loop->ppqStart;
            ppq -= length;
            seconds -= length / 2.0;
        }
    }

    /** Places the transport at host time `s` (at 120 bpm from 0). */
    void moveTo (double s)
    {
        seconds = s;
        ppq = s * 2.0;
    }

    double seconds = 0.0;
    double ppq = 0.0;
    int numerator = 4;
    bool playing = false;
    bool hasPosition = true;
    std::optional<juce::AudioPlayHead::LoopPoints> loop; ///< in quarter notes; none: the host does not loop
};

/** Feeds `p` `numBlocks` stereo blocks of noise, moving `head` after each, as a host playing
    a track does.
*/
template <typename Processor>
void runNoiseBlocks (Processor& p, ScriptedPlayHead& head, juce::Random& random, double sampleRate,
                     int blockSize, int numBlocks)
{
    juce::MidiBuffer midi;

    for (int b = 0; b < numBlocks; ++b)
    {
        juce::AudioBuffer<float> io (2, blockSize);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                io.setSample (ch, i, random.nextFloat() - 0.5f);

        p.processBlock (io, midi);
        head.advance (blockSize, sampleRate);
    }
}
} // namespace ondtest
