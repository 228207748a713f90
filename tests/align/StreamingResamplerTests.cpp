/*
 * Feeds a random signal to StreamingResampler in blocks of random size and requires finish() to
 * return exactly the samples of one LagrangeInterpolator call over the whole signal, for ratios
 * that both shrink and grow the output.
 */
#include "align/StreamingResampler.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class StreamingResamplerRatios : public ::testing::TestWithParam<double> {};

TEST_P (StreamingResamplerRatios, MatchesOneCallOverTheWholeSignal)
{
    const auto ratio = GetParam();
    juce::Random random (3);
    // An odd length, so that no ratio divides it evenly.
    std::vector<float> input (100003);
    for (auto& v : input)
        v = random.nextFloat() * 2.0f - 1.0f;

    // For example, ratio 2 gives floor(100003 / 2) = 50001 output samples.
    const auto length = (int) std::floor ((double) input.size() / ratio);
    std::vector<float> expected ((size_t) length);
    juce::LagrangeInterpolator whole;
    whole.process (ratio, input.data(), expected.data(), length, (int) input.size(), 0);

    // Blocks of every size from a single sample to more than the whole signal.
    ond::StreamingResampler streaming (ratio, (juce::int64) input.size());
    for (size_t offset = 0; offset < input.size();)
    {
        // Block sizes are 1 to 29999 samples, with the last block cut to what remains.
        const auto count = juce::jmin ((size_t) random.nextInt ({ 1, 30000 }), input.size() - offset);
        streaming.push (input.data() + offset, (int) count);
        offset += count;
    }

    EXPECT_EQ (streaming.finish(), expected);
}

INSTANTIATE_TEST_SUITE_P (Chroma, StreamingResamplerRatios,
                          ::testing::Values (48000.0 / 22050.0, 44100.0 / 22050.0, 96000.0 / 22050.0,
                                             16000.0 / 22050.0, 8000.0 / 22050.0, 3.0));
} // namespace
