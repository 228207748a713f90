#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace ond::service
{
/** Synthesised drum hits for the accompaniment. Deterministic; safe on any thread. */
namespace DrumSynth
{
enum class Hit
{
    kick,
    snare,
    hat
};

/** Adds one hit at `start` with peak `gain`; samples past the buffer's end are dropped. */
void addHit (juce::AudioBuffer<float>& out, double sampleRate, int64_t start, Hit hit, float gain);
} // namespace DrumSynth
} // namespace ond::service
