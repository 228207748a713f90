#pragma once

#include "plugin/JobRunner.h"
#include "stems/StemJobHost.h"

namespace ond
{
/** The host a window's stem-server job runs against: passes everything on to the real host
    and holds each job it authorises in the job's context, so that the runner withdraws a
    paid job whose result does not land. A job that withdraws itself lets go of it first,
    so it is not withdrawn twice. The job's worker thread.
*/
class PaidJobHold final : public StemJobHost
{
public:
    PaidJobHold (StemJobHost& host, JobRunner::Context& job);

    AuthClient::Authorized authorizeJobRetry (const juce::String& kind) override;
    void cancelJob (const juce::String& jobToken) override;
    void setServiceReachable (bool reachable) override;
    Clock& jobClock() override;

private:
    StemJobHost& host;
    JobRunner::Context& job;
};
} // namespace ond
