#include "LagSearch.h"

#include <algorithm>

namespace ond
{
namespace
{
constexpr int lanes = 8;

/** Average similarity of `count` recording frames at `lanes` consecutive lags from `lag`.
    Each lag's sum runs in the plain sequential order; running the lags side by side only
    lets the processor overlap their additions. */
void averageSimilarities (const std::array<float, 12>* rec, const std::array<float, 12>* gen, int count, double* scores)
{
    double sums[lanes] {};

    for (int t = 0; t < count; ++t)
        for (size_t p = 0; p < 12; ++p)
        {
            const auto r = (double) rec[t][p];
            for (int i = 0; i < lanes; ++i)
                sums[i] += r * (double) gen[t + i][p];
        }

    for (int i = 0; i < lanes; ++i)
        scores[i] = (1.0 / std::max (count, 1)) * sums[i];
}

double averageSimilarity (const std::array<float, 12>* rec, const std::array<float, 12>* gen, int count)
{
    double sum = 0.0;

    for (int t = 0; t < count; ++t)
        for (size_t p = 0; p < 12; ++p)
            sum += (double) rec[t][p] * (double) gen[t][p];

    return (1.0 / std::max (count, 1)) * sum;
}
} // namespace

LagSearchResult searchBestLag (const std::vector<std::array<float, 12>>& rec, int recStart, int count,
                               const std::vector<std::array<float, 12>>& gen, int window, int maxLag)
{
    // One pass over every lag: the window's best is the best of its prefix, so both searches
    // see exactly the scores they would have computed separately.
    LagSearchResult inWindow;
    LagSearchResult overall;

    for (int lag = 0; lag <= maxLag;)
    {
        double scores[lanes];
        const auto group = lag + lanes - 1 <= maxLag ? lanes : 1;

        if (group == lanes)
            averageSimilarities (rec.data() + recStart, gen.data() + lag, count, scores);
        else
            scores[0] = averageSimilarity (rec.data() + recStart, gen.data() + lag, count);

        for (int i = 0; i < group; ++i, ++lag)
        {
            if (lag <= window && scores[i] > inWindow.score)
            {
                inWindow.score = scores[i];
                inWindow.bestLag = lag;
            }

            if (scores[i] > overall.score)
            {
                overall.score = scores[i];
                overall.bestLag = lag;
            }
        }
    }

    if (window < maxLag && overall.score > inWindow.score)
    {
        overall.widened = true;
        return overall;
    }

    return inWindow;
}
} // namespace ond
