#pragma once

#include <string>
#include <vector>

namespace ondbench
{
/** Times and peak resident memory of one finished child process. */
struct ProcessRun
{
    bool ok = false;
    double seconds = 0.0;       ///< wall time
    double cpuSeconds = 0.0;    ///< user + system time: steadier than wall time on a shared machine
    double peakMegabytes = 0.0;
};

/** Runs `arguments` (program first, looked up in PATH) with its output discarded and waits for it. */
ProcessRun runProcess (const std::vector<std::string>& arguments);

/** Runs the command `repeats` times; the run with the median processor time. */
ProcessRun medianRun (const std::vector<std::string>& arguments, int repeats);

/** The path of the running executable. */
std::string selfPath();
} // namespace ondbench
