#pragma once

#include "TakeAnalysis.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>
#include <vector>

namespace ond::service
{
/** Builds one version of a take: an intro of the version's own, then the take's music with an
    accompaniment that follows its tempo and chords (drums, bass, keys, guitar, strings, synth),
    then a one-bar ending. Every track is kept, so the mix is exactly their sum. Deterministic;
    safe on any thread. */
class Arranger
{
public:
    struct Track
    {
        std::string name; ///< stem name as a separator gives it: "drums", "bass", "keys", "guitar", "strings", "synth", "other"
        juce::AudioBuffer<float> audio;
    };

    struct Version
    {
        std::vector<Track> tracks;   ///< all the same length, stereo
        juce::AudioBuffer<float> mix;
        int64_t regionStart = 0;     ///< first sample of the take's music in the version
        int64_t regionEnd = 0;       ///< one past its last sample
        double leadSilence = 0.0;    ///< seconds of the take before its music starts
        bool fellBack = false;       ///< the take had no audible music; the region is the take's whole length
    };

    /** Arranges version `version` (0 or 1) of `take` for `instrument` (the player's pick, which
        gets the loudest accompaniment part). */
    static Version arrange (const juce::AudioBuffer<float>& take, double sampleRate, const TakeAnalysis& analysis,
                            int version, const std::string& instrument);
};
} // namespace ond::service
