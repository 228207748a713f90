#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <string>

#include <vector>

namespace ondtest
{
/** Triads (root as a MIDI note, major) with a few harmonics each, one after another without
    gaps. The same chord list gives the same waveform at any sample rate, and every chord
    starts at a whole sample when chordSamples is a whole number at that rate. */
juce::AudioBuffer<float> chordSequence (double sampleRate, const std::vector<int>& roots, double chordSeconds,
                                        int numChannels = 2);

/** `count` roots drawn from the C major scale, never the same twice in a row. */
std::vector<int> randomRoots (int count, juce::int64 seed);

/** Silence of `samples` samples followed by the whole of `audio`. */
juce::AudioBuffer<float> withSilenceInFront (const juce::AudioBuffer<float>& audio, int samples);

/** `length` samples of `audio` from `start`. */
juce::AudioBuffer<float> slice (const juce::AudioBuffer<float>& audio, int start, int length);

/** Writes a 24-bit WAV (or 16-bit when asked) file and returns it. */
juce::File writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                     int bitsPerSample = 24);

/** Reads a whole audio file; an empty buffer when it cannot be read. */
juce::AudioBuffer<float> readAudio (const juce::File& file, double* sampleRate = nullptr, int* bitsPerSample = nullptr);

/** Names each case of a parameter table after its `name` field. */
struct CaseName
{
    template <typename Case>
    std::string operator() (const ::testing::TestParamInfo<Case>& info) const { return info.param.name; }
};

/** A fresh empty folder for one test, inside the temporary home. */
juce::File freshFolder (const juce::String& name);
} // namespace ondtest
