#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>

namespace ond::service
{
/** A simple, documented vocal check.

    The probe is cut into 20 ms frames. Over the whole probe it measures
    - voiceShare: of the energy above 200 Hz, the part between 250 Hz and 3.5 kHz (the voice band);
    - voiceCentroid: the mean frequency of the voice band's energy (sung vowels put it above
      500 Hz, where instruments' fundamentals mostly lie lower);
    - lowShare: the part of all energy below 200 Hz (bass and kick, which a voice lacks);
    - syllableShare: how much of the voice band's level movement lies at syllable rate
      (3–8 Hz) rather than anywhere between 0.5 and 20 Hz.
    A voice is heard when voiceShare ≥ 0.6, voiceCentroid ≥ 500 Hz and syllableShare ≥ 0.35. Then the verdict is
    "VOCAL_ONLY" when lowShare < 0.03, else "VOCAL_INSTR"; without a voice it is "NO_VOCALS".
    Deterministic; safe on any thread. */
class VocalDetector
{
public:
    struct Result
    {
        std::string verdict;
        double voiceShare = 0.0, voiceCentroid = 0.0, lowShare = 0.0, syllableShare = 0.0;
    };

    static Result analyse (const juce::AudioBuffer<float>& audio, double sampleRate);
};
} // namespace ond::service
