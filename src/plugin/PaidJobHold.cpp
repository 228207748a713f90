/*
 * Forwards each StemJobHost call to the wrapped host, recording a successful authorisation's token
 * in the job's context for the runner to withdraw.
 */
#include "plugin/PaidJobHold.h"

namespace ond
{
PaidJobHold::PaidJobHold (StemJobHost& h, JobRunner::Context& j) : host (h), job (j) {}

AuthClient::Authorized PaidJobHold::authorizeJobRetry (const juce::String& kind)
{
    auto auth = host.authorizeJobRetry (kind);

    if (auth.ok)
        job.holdPaidJob (auth.jobToken);

    return auth;
}

void PaidJobHold::cancelJob (const juce::String& jobToken)
{
    // Cleared before cancelling, so the runner does not withdraw this job again.
    job.holdPaidJob ({});
    host.cancelJob (jobToken);
}

void PaidJobHold::setServiceReachable (bool reachable) { host.setServiceReachable (reachable); }
Clock& PaidJobHold::jobClock() { return host.jobClock(); }
} // namespace ond
