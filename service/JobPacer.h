#pragma once

#include "ServiceContext.h"

#include <memory>

namespace ond::service
{
/** Drives a job from its worker thread: rising progress at a steady pace, the test switches
    that apply to the job's kind ("slow", "fail", "short_download"), and the end of the job with
    its credits settled (done) or refunded (error), unless the job leaves that to another
    (StemJob::endsTicket). */
class JobPacer
{
public:
    JobPacer (ServiceContext& context, std::shared_ptr<StemJob> job);

    /** Raises the progress to `target` in `steps` pauses; false once the service is stopping
        or the job was cancelled. */
    bool advance (double target, int steps);

    /** Whether a "fail" switch was armed for this job. */
    bool mustFail() const { return failArmed; }

    /** Ends the job in "done" and charges its held credits unless a delivery did already; a
        job cancelled meanwhile ends cancelled instead, uncharged. */
    void finish();

    /** Ends the job in "error" and returns its held credits unless it has delivered. */
    void fail (const std::string& error);

    bool stopping() const { return ctx.jobs.stopping() || job->isCancelled(); }

private:
    ServiceContext& ctx;
    std::shared_ptr<StemJob> job;
    int stepMs;
    bool failArmed;
    double progress = 0.0;
};
} // namespace ond::service
