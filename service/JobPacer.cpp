/*
 * Paces one job from its worker thread. The constructor takes the kind's test switches. advance
 * raises progress in timed pauses. finish charges the ticket and marks the job done, while fail
 * marks an error and refunds. Only a job with a nonzero ticket and endsTicket touches the
 * accounts.
 */
#include "JobPacer.h"

#include <thread>

namespace ond::service
{
JobPacer::JobPacer (ServiceContext& context, std::shared_ptr<StemJob> stemJob)
    : ctx (context), job (std::move (stemJob)), stepMs (context.options.jobStepMs),
      failArmed (context.switches.take (job->kind, "fail"))
{
    std::string seconds;
    if (ctx.switches.take (job->kind, "slow", &seconds))
    {
        const auto total = seconds.empty() ? 20 : juce::String (seconds).getIntValue();
        // With "slow" set to 60, the pause becomes 60 * 1000 / 20 = 3000 ms; an empty value means
        // 20 s, giving 1000 ms. A configured step that is already longer is never shortened.
        stepMs = juce::jmax (stepMs, total * 1000 / 20); // jobs take about 20 steps
    }

    job->shortDownloads = ctx.switches.take (job->kind, "short_download");
    job->setState ("running");
}

bool JobPacer::advance (double target, int steps)
{
    const auto start = progress;

    for (int i = 1; i <= steps; ++i)
    {
        if (stopping())
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (stepMs));
        // Progress moves linearly from where the last call left it: from 0.2 to 0.55 in three
        // steps gives about 0.317, 0.433 and 0.55.
        progress = start + (target - start) * i / steps;
        job->setProgress (progress);
    }

    // Checking after the last pause catches a cancel that arrived during it.
    return ! stopping();
}

void JobPacer::finish()
{
    // The charge decides: a job whose credits were returned by a cancel does not deliver.
    if (job->ticketId != 0 && job->endsTicket && ! ctx.accounts.settleJob (job->ticketId))
        return job->cancel();

    job->setProgress (1.0);
    job->setState ("done");
}

void JobPacer::fail (const std::string& error)
{
    job->fail (error);
    if (job->ticketId != 0 && job->endsTicket)
        ctx.accounts.refundJob (job->ticketId);
}
} // namespace ond::service
