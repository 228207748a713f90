#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace ond::service
{
/** Pitched notes for the accompaniment, rendered additively (or as a plucked string) straight
    into a stereo buffer. Deterministic; safe on any thread. */
namespace ToneSynth
{
enum class Timbre
{
    piano,  ///< bright attack, harmonics decaying faster than the fundamental
    pluck,  ///< Karplus-Strong string
    pad,    ///< slow attack, detuned partials
    bass,   ///< fundamental with a little second harmonic
    lead    ///< odd harmonics, square-like
};

/** Adds one note of `midiNote` starting at `start` for `length` samples, with peak `gain`,
    panned by `pan` (-1 left … 1 right). Samples past the buffer's end are dropped. */
void addNote (juce::AudioBuffer<float>& out, double sampleRate, int64_t start, int64_t length, int midiNote,
              float gain, Timbre timbre, float pan = 0.0f);
} // namespace ToneSynth
} // namespace ond::service
