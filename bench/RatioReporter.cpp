/*
 * Prints, after the usual console report, the ratio of two benchmarks' wall times per iteration
 * for each pair declared through compareWith. ReportRuns records each iteration run's adjusted
 * real time under its full name. Finalize then divides name by baseline, skipping any pair with a
 * side that did not run or a zero baseline.
 */
#include "RatioReporter.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace ondbench
{
namespace
{
std::vector<std::pair<std::string, std::string>>& pairs()
{
    // Kept as a function-local static, so compareWith calls from other files' static initialisers
    // find the list built whatever their order.
    static std::vector<std::pair<std::string, std::string>> list;
    return list;
}
} // namespace

void compareWith (const std::string& name, const std::string& baseline)
{
    pairs().emplace_back (name, baseline);
}

void RatioReporter::ReportRuns (const std::vector<Run>& runs)
{
    // Only plain iteration runs are recorded, not aggregates such as means or medians.
    for (auto& run : runs)
        if (run.run_type == Run::RT_Iteration)
            cpuTimes[run.benchmark_name()] = run.GetAdjustedRealTime();

    ConsoleReporter::ReportRuns (runs);
}

void RatioReporter::Finalize()
{
    ConsoleReporter::Finalize();

    std::printf ("\nRatios measured in this run (wall time per iteration):\n");

    for (auto& [name, baseline] : pairs())
    {
        const auto a = cpuTimes.find (name);
        const auto b = cpuTimes.find (baseline);

        if (a != cpuTimes.end() && b != cpuTimes.end() && b->second > 0.0)
            std::printf ("  %s / %s = %.3gx\n", name.c_str(), baseline.c_str(), a->second / b->second); // 3 figures, so a tiny ratio still shows
    }
}
} // namespace ondbench
