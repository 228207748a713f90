#include "AlignFixtures.h"

#include "align/LagSearch.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Frames = std::vector<std::array<float, 12>>;

// A generated side whose frame at each lag scores exactly `scores[lag]` against a
// one-frame recording pointing at pitch class C.
Frames framesScoring (const std::vector<double>& scores)
{
    Frames frames;
    for (auto s : scores)
    {
        std::array<float, 12> v {};
        v[0] = (float) s;
        v[1] = (float) std::sqrt (1.0 - s * s);
        frames.push_back (v);
    }
    return frames;
}

struct LagCase
{
    const char* name;
    std::vector<double> scores;
    int window;
    int expectedLag;
    bool expectedWidened;
};

class LagSearchTable : public ::testing::TestWithParam<LagCase> {};

TEST_P (LagSearchTable, PicksTheExpectedLag)
{
    const auto& c = GetParam();
    const Frames rec { { 1.0f } };
    const auto gen = framesScoring (c.scores);
    const auto maxLag = (int) gen.size() - 1;

    const auto result = ond::searchBestLag (rec, 0, 1, gen, c.window, maxLag);

    EXPECT_EQ (result.bestLag, c.expectedLag);
    EXPECT_EQ (result.widened, c.expectedWidened);
    EXPECT_FLOAT_EQ ((float) result.score, (float) c.scores[(size_t) c.expectedLag]);
}

INSTANTIATE_TEST_SUITE_P (
    LagSearch, LagSearchTable,
    ::testing::Values (
        // A same-key intro gives a confident false peak inside the window: the full range still wins.
        LagCase { "confidentFalsePeakInWindow", { 0.2, 0.7, 0.3, 0.1, 0.2, 0.95, 0.4 }, 2, 5, true },
        LagCase { "weakWindowBetterBeyond", { 0.1, 0.3, 0.2, 0.1, 0.6, 0.2 }, 2, 4, true },
        LagCase { "tieBeyondWindowTakesSmallerLag", { 0.1, 0.3, 0.2, 0.9, 0.9, 0.2 }, 2, 3, true },
        LagCase { "windowBestStays", { 0.1, 0.9, 0.2, 0.5, 0.6, 0.2 }, 2, 1, false },
        LagCase { "equalScoreBeyondWindowKeepsWindowLag", { 0.1, 0.8, 0.2, 0.3, 0.8, 0.2 }, 2, 1, false },
        LagCase { "tieInsideWindowTakesSmallerLag", { 0.1, 0.6, 0.6, 0.6, 0.2 }, 3, 1, false },
        LagCase { "windowCoversEveryLag", { 0.1, 0.2, 0.9 }, 2, 2, false },
        LagCase { "singleLag", { 0.4 }, 0, 0, false },
        LagCase { "negativeScores", { -0.5, -0.2, -0.9 }, 0, 1, true }),
    ondtest::CaseName());

TEST (LagSearch, AveragesOverAllComparedFrames)
{
    // Two recording frames from index 1; the generated side matches them at lag 2.
    Frames rec (4), gen (6);
    rec[1][3] = 1.0f;
    rec[2][5] = 1.0f;
    gen[2][3] = 1.0f;
    gen[3][5] = 0.5f;

    const auto result = ond::searchBestLag (rec, 1, 2, gen, 4, 4);

    EXPECT_EQ (result.bestLag, 2);
    EXPECT_DOUBLE_EQ (result.score, 0.75);
}
} // namespace
