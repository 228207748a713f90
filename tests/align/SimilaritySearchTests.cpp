/*
 * Requires SimilaritySearch::bestOffset to return exactly the offset that bestOffsetPlain returns,
 * over signals chosen to provoke ties, all-zero or constant input, a silent gap and tiny
 * magnitudes. The segment length and tolerance are varied down to the smallest case.
 */
#include "AlignFixtures.h"

#include "align/SimilaritySearch.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using ond::SimilaritySearch;

enum class Signal { noise, exactPeriod, silence, constant, noiseWithSilentGap, quietNoise };

struct SearchCase
{
    const char* name;
    Signal signal;
    int segmentLength;
    int tolerance;
};

std::vector<float> makeSignal (Signal signal, int length)
{
    // A fixed seed makes each signal the same on every call.
    juce::Random random (7);
    std::vector<float> x ((size_t) length, 0.0f);

    for (int i = 0; i < length; ++i)
    {
        auto& v = x[(size_t) i];
        switch (signal)
        {
            case Signal::noise:              v = random.nextFloat() * 2.0f - 1.0f; break;
            // A period of exactly 100 samples: many candidates tie to within rounding.
            case Signal::exactPeriod:        v = (float) std::sin (juce::MathConstants<double>::twoPi * i / 100.0); break;
            case Signal::silence:            v = 0.0f; break;
            case Signal::constant:           v = 0.25f; break;
            // Alternates 3000 samples of noise with 3000 of silence: i = 3500 gives block 1, which
            // is odd, so it is silent.
            case Signal::noiseWithSilentGap: v = (i / 3000) % 2 == 0 ? random.nextFloat() - 0.5f : 0.0f; break;
            // Noise within ±5e-7 tests how the search handles magnitudes near rounding level.
            case Signal::quietNoise:         v = (random.nextFloat() - 0.5f) * 1e-6f; break;
        }
    }

    return x;
}

class SimilaritySearchTable : public ::testing::TestWithParam<SearchCase> {};

TEST_P (SimilaritySearchTable, ChoosesWhatThePlainSearchChooses)
{
    const auto& c = GetParam();
    const int length = 20000;
    const auto x = makeSignal (c.signal, length);
    // One search object serves every call in the loop, so any state it carries between calls is
    // checked as well.
    SimilaritySearch search (c.segmentLength, c.tolerance);

    // Nominal positions from the very start to past the end, so the candidate range is
    // clipped on both sides as well as whole.
    for (int nominal = 0; nominal < length; nominal += 397)
    {
        // The continuation follows the nominal position by 131 samples, clamped so that a whole
        // segment still fits. With 794, nominal 19850 would give 19981, which clamps to 19205.
        const auto continuation = juce::jlimit (0, length - c.segmentLength - 1, nominal + 131);
        // The offsets must be equal exactly, not merely close, including the choice among tied
        // candidates.
        ASSERT_EQ (search.bestOffset (x.data(), length, continuation, nominal),
                   SimilaritySearch::bestOffsetPlain (x.data(), length, continuation, nominal, c.segmentLength, c.tolerance))
            << "nominal " << nominal;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Wsola, SimilaritySearchTable,
    ::testing::Values (SearchCase { "noise44k", Signal::noise, 794, 353 },
                       SearchCase { "exactPeriod44k", Signal::exactPeriod, 794, 353 },
                       SearchCase { "silence44k", Signal::silence, 794, 353 },
                       SearchCase { "constant44k", Signal::constant, 794, 353 },
                       SearchCase { "silentGap44k", Signal::noiseWithSilentGap, 794, 353 },
                       SearchCase { "quietNoise44k", Signal::quietNoise, 794, 353 },
                       SearchCase { "noiseSmallest", Signal::noise, 64, 1 },
                       SearchCase { "exactPeriod48k", Signal::exactPeriod, 864, 384 }),
    ondtest::CaseName());

TEST (SimilaritySearch, NoCandidateGivesZero)
{
    const auto x = makeSignal (Signal::noise, 1000);
    SimilaritySearch search (794, 353);

    // Every candidate would start at or beyond length - segmentLength.
    EXPECT_EQ (search.bestOffset (x.data(), 1000, 0, 600), 0);
}
} // namespace
