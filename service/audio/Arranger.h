#pragma once

#include "TakeAnalysis.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <string>

namespace ond::service
{
/** Builds one version of a take: an intro of the version's own, then the take's music with an
    accompaniment that follows its tempo and chords (drums, bass, keys, guitar, strings, synth),
    then a one-bar ending. The tracks are handed out one at a time so that only the mix and one
    track are held at once; the mix is exactly their sum. Deterministic; safe on any thread. */
class Arranger
{
public:
    /** The stem names of the tracks, as a separator names them; "other" is the take itself. */
    static const std::vector<std::string>& trackNames();

    struct Version
    {
        juce::AudioBuffer<float> mix; ///< stereo
        int64_t regionStart = 0;      ///< first sample of the take's music in the version
        int64_t regionEnd = 0;        ///< one past its last sample
        double leadSilence = 0.0;     ///< seconds of the take before its music starts
        bool fellBack = false;        ///< the take had no audible music; the region is the take's whole length
    };

    /** Receives each finished track (stereo, as long as the mix); returns false to stop. */
    using TrackSink = std::function<bool (const std::string& name, const juce::AudioBuffer<float>& audio)>;

    /** Arranges version `version` (0 or 1) of `take` for `instrument` (the player's pick, whose
        accompaniment part is the loudest). Returns false when `sink` stopped it. */
    static bool arrange (const juce::AudioBuffer<float>& take, double sampleRate, const TakeAnalysis& analysis,
                         int version, const std::string& instrument, Version& result, const TrackSink& sink);
};
} // namespace ond::service
