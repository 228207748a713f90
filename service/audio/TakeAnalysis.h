#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace ond::service
{
/** What the arranger needs to know about a take: where its music starts, its tempo and the
    chord of each bar. Deterministic; safe on any thread. */
struct TakeAnalysis
{
    struct Chord
    {
        int root = 0;       ///< pitch class, 0 = C
        bool minor = false;
    };

    double leadSilence = 0.0; ///< seconds before the first audible sound
    bool silent = false;      ///< nothing audible at all
    double bpm = 100.0;       ///< estimated tempo, 70…160
    std::vector<Chord> bars;  ///< one chord per bar of four beats, from the lead silence on

    double beatSeconds() const { return 60.0 / bpm; }
    double barSeconds() const { return 4.0 * beatSeconds(); }

    /** Analyses a take. Lead silence: the first 10 ms window whose RMS reaches 5 % of the
        loudest window's (and at least -50 dBFS). Tempo: the strongest autocorrelation lag of
        the onset envelope between 70 and 160 BPM, 100 when there is no clear pulse. Chords:
        the major or minor triad that best matches each bar's chroma. */
    static TakeAnalysis analyse (const juce::AudioBuffer<float>& take, double sampleRate);
};
} // namespace ond::service
