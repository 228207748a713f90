#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace ondbench
{
/** Declares that benchmark `name` is measured against `baseline` (both full benchmark names). */
void compareWith (const std::string& name, const std::string& baseline);

/** The console output, followed by one line per declared pair: "name / baseline = ratio". */
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    std::map<std::string, double> cpuTimes;
};
} // namespace ondbench
