/*
 * Keeps every delay as a float for the count and median, and per place only the longest stall with
 * its frames.
 */
#include "StallLog.h"

#include <algorithm>

namespace ondtest
{
void StallLog::add (Stall stall)
{
    delays.push_back ((float) stall.ms);

    const auto found = worst.find (stall.place);

    if (found == worst.end())
        worst.emplace (stall.place, std::move (stall));
    else if (stall.ms > found->second.ms)
        found->second = std::move (stall);
}

double StallLog::medianMs() const
{
    if (delays.empty())
        return 0;

    auto sorted = delays;
    // The upper median: of 4 delays it returns the third smallest, not an average.
    const auto middle = sorted.begin() + (std::ptrdiff_t) (sorted.size() / 2);
    std::nth_element (sorted.begin(), middle, sorted.end());
    return *middle;
}

Stall StallLog::longest() const
{
    const auto all = worstByPlace();
    return all.empty() ? Stall {} : all.front();
}

std::vector<Stall> StallLog::worstByPlace() const
{
    std::vector<Stall> all;

    for (const auto& entry : worst)
        all.push_back (entry.second);

    // stable_sort keeps equal stalls in the map's order of place names.
    std::stable_sort (all.begin(), all.end(), [] (const Stall& a, const Stall& b) { return a.ms > b.ms; });
    return all;
}
} // namespace ondtest
