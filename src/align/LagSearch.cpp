#include "LagSearch.h"

#include <algorithm>

namespace ond
{
namespace
{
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

    for (int lag = 0; lag <= maxLag; ++lag)
    {
        const auto score = averageSimilarity (rec.data() + recStart, gen.data() + lag, count);

        if (lag <= window && score > inWindow.score)
        {
            inWindow.score = score;
            inWindow.bestLag = lag;
        }

        if (score > overall.score)
        {
            overall.score = score;
            overall.bestLag = lag;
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
