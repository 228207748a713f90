#pragma once

#include <array>
#include <vector>

namespace ond
{
/** Outcome of sliding the recording's chroma along the generated stem's. */
struct LagSearchResult
{
    int bestLag = 0;        ///< frames into the generated stem
    double score = -1.0;    ///< average cosine similarity at bestLag (not clamped)
    bool widened = false;   ///< a lag beyond the window scored strictly better than the window's best
};

/** Finds the lag with the highest average dot product of `count` recording frames from
    `recStart` against the generated frames, smallest lag first on ties.

    Lags 0..window are searched first; when the window is narrower than maxLag the full
    range is searched as well and wins only with a strictly greater score, because a
    same-key intro can give a convincing false peak inside the window. Any thread.
*/
LagSearchResult searchBestLag (const std::vector<std::array<float, 12>>& rec, int recStart, int count,
                               const std::vector<std::array<float, 12>>& gen, int window, int maxLag);
} // namespace ond
