#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace ond
{
/** Pitch-class profile of a whole audio file on the aligner's 22 050 Hz grid. */
struct ChromaFeatures
{
    std::vector<std::array<float, 12>> frames;  ///< one L2-normalised vector per frame, index 0 = C
    std::vector<float> rms;                      ///< level of each frame's raw samples
    double hopSeconds = 0.0;                     ///< seconds between frame starts (0 when unreadable)
};

namespace chroma
{
constexpr double sampleRate = 22050.0;
constexpr int frameSize = 4096;
constexpr int hopSize = 1024;
constexpr int fftOrder = 12;
constexpr double hopSeconds = hopSize / sampleRate;
} // namespace chroma

/** Decodes `file` completely, mixes it to mono, brings it to 22 050 Hz and returns one
    chroma vector and one RMS value per 4096-sample frame (hop 1024).

    An unreadable or empty file gives empty features; fewer than 4096 samples give no frames.
    Blocking; any thread.
*/
ChromaFeatures computeChroma (const juce::File& file);
} // namespace ond
