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
} // namespace ondtest
