#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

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
        return info;
    }

    /** Moves the transport by one block when it is playing. */
    void advance (int numSamples, double sampleRate)
    {
        if (! playing)
            return;

        seconds += numSamples / sampleRate;
        ppq += numSamples / sampleRate * 2.0; // 120 bpm
    }

    double seconds = 0.0;
    double ppq = 0.0;
    int numerator = 4;
    bool playing = false;
    bool hasPosition = true;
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
