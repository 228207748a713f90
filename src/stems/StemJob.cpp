/*
 * Runs one stem-server job in fixed stages. It authorises through the host, optionally probes
 * /health, optionally submits a form, then polls /status/<job id> until a final state, a handler's
 * stop or the poll limit. Every wait goes through sleepGuarded and every request watches the
 * guard, so a cancelled guard ends the run quietly. Before a job id exists, giving up returns the
 * job token to the host. Once submitted, the job is left to the server. The two helpers at the end
 * build the address and options of stem downloads.
 */
#include "StemJob.h"

#include "account/BoundedRead.h"
#include "account/RequestDeadlines.h"
#include "stems/StemServer.h"

namespace ond
{
namespace
{
constexpr int kStepMs = 100;
constexpr int kStatusTimeoutMs = 8000;

bool sleepGuarded (const JobGuard& guard, Clock& clock, int ms)
{
    // Sleeps in slices of at most 100 ms and checks the guard before each one. For example, 1500
    // ms is 15 slices, and 250 ms is 100 + 100 + 50.
    for (int left = ms; left > 0; left -= kStepMs)
    {
        if (! guard.active())
            return false;

        clock.sleepMs (juce::jmin (left, kStepMs));
    }

    // A cancel during the last slice is still reported as false.
    return guard.active();
}

juce::var readJson (WatchedRequest& request)
{
    juce::String text;
    // A failed read gives a void var, and getProperty on it returns the given default. Callers
    // therefore see empty strings rather than an error.
    return readTextBounded (request, text) ? juce::JSON::parse (text) : juce::var();
}

juce::String textOr (const juce::var& object, const char* key, const juce::String& fallback)
{
    const auto value = object.getProperty (key, {});
    // A missing, non-string or empty value falls back, so an error text is never blank.
    return value.isString() && value.toString().isNotEmpty() ? value.toString() : fallback;
}

bool isFinalState (const juce::var& status)
{
    const auto state = status.getProperty ("state", "").toString();
    return state == "done" || state == "error";
}
} // namespace

StemJob::Outcome StemJob::run (StemJobHost& host, const JobGuard& guard, const StemJobPlan& plan,
                               const FormBuilder& form, const StatusHandler& onStatus, const juce::String& givenJobId)
{
    Outcome outcome;
    // Both helpers return a copy of the outcome as it stands when they are called.
    const auto quiet = [&outcome] { outcome.end = Outcome::End::quiet; return outcome; };
    const auto fail = [&outcome] (const juce::String& error) { outcome.error = error; return outcome; };

    outcome.auth = host.authorizeJobRetry (plan.kind);
    outcome.httpStatus = outcome.auth.httpStatus;

    // A refused authorisation is shown only while the window is open. After cancellation it ends
    // quietly.
    if (! outcome.auth.ok)
        return guard.active() ? fail (outcome.auth.error) : quiet();

    // A job authorised but never submitted gives its credits back.
    const auto abandon = [&] { host.cancelJob (outcome.auth.jobToken); return quiet(); };

    if (! guard.active())
        return abandon();

    const auto& endpoint = outcome.auth.endpoint;

    if (plan.probeHealth && ! stemServerReachable (guard, endpoint, host.jobClock()))
        return guard.active() ? fail ("Stem server not reachable") : abandon();

    outcome.jobId = givenJobId;

    if (plan.submitPath.isNotEmpty())
    {
        const auto submitted = form (juce::URL (endpoint + plan.submitPath), outcome.auth);
        // openWithRetry keeps trying for up to 30 minutes while the guard is active, so a null
        // result means either cancellation or that time running out.
        const auto submission = openWithRetry (guard, host, submitted.url,
                                               juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inPostData)
                                                   .withConnectionTimeoutMs (plan.submitTimeoutMs)
                                                   .withNumRedirectsToFollow (5),
                                               submitted.files);
        if (submission == nullptr)
        {
            if (! guard.active())
                return abandon();

            // The submission never reached the server, so the authorisation is withdrawn before
            // failing.
            host.cancelJob (outcome.auth.jobToken);
            return fail (plan.unreachableText);
        }

        const auto answer = readJson (*submission);
        outcome.jobId = answer.getProperty ("job_id", "").toString();

        // The window closed while the answer came: no job id, nothing to leave to the server.
        if (outcome.jobId.isEmpty() && ! guard.active())
            return abandon();

        if (outcome.jobId.isEmpty())
        {
            host.cancelJob (outcome.auth.jobToken);
            return fail (textOr (answer, "detail", plan.failureText));
        }

        if (plan.onSubmitted != nullptr)
            plan.onSubmitted (outcome.jobId);
    }

    auto& clock = host.jobClock();
    // The id is escaped so that one with "/" or spaces stays a single path segment.
    const auto statusUrl = juce::URL (endpoint + "/status/" + juce::URL::addEscapeChars (outcome.jobId, false));
    bool finished = false;

    // Without requestBeforeSleep, each poll sleeps first. With it, the server is asked at once and
    // sleeps follow only non-final answers, so a finished job costs no extra wait.
    for (int poll = 0; poll < plan.pollLimit && ! finished; ++poll)
    {
        if (! plan.requestBeforeSleep && ! sleepGuarded (guard, clock, plan.pollIntervalMs))
            return quiet();

        if (plan.userCancelled != nullptr && plan.userCancelled())
        {
            host.cancelJob (outcome.auth.jobToken);
            outcome.cancelled = true;
            return fail ("cancelled");
        }

        WatchedRequest request (statusUrl, juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                               .withConnectionTimeoutMs (kStatusTimeoutMs)
                                               .withNumRedirectsToFollow (5),
                                RequestDeadline::answerMs, [guard] { return guard.active(); });

        // An unanswered poll still uses up one of the limit's turns. For example, 900 polls with
        // 1.5 s sleeps cover about 22.5 minutes plus request time.
        if (request.answered())
        {
            outcome.status = readJson (request);
            // A handler's stop ends the loop even in a non-final state. Afterwards, "done" is
            // reported only if the last state says so.
            const auto stop = onStatus != nullptr && onStatus (outcome.status);
            finished = stop || isFinalState (outcome.status);
        }

        if (! guard.active())
            return quiet();

        if (plan.requestBeforeSleep && ! finished && ! sleepGuarded (guard, clock, plan.pollIntervalMs))
            return quiet();
    }

    if (outcome.status.getProperty ("state", "").toString() == "done")
    {
        outcome.end = Outcome::End::done;
        return outcome;
    }

    // Only a loop that ran out of polls counts as timed out. A final "error" state or a handler's
    // stop does not.
    outcome.timedOut = ! finished;
    return fail (textOr (outcome.status, "error", plan.failureText));
}

juce::URL StemJob::downloadUrl (const juce::String& endpoint, const juce::String& jobId, const juce::String& name)
{
    // Escaped, so that a name with a space or a "/" still addresses exactly that file.
    return juce::URL (endpoint + "/download/" + juce::URL::addEscapeChars (jobId, false) + "/"
                      + juce::URL::addEscapeChars (name, false));
}

juce::URL::InputStreamOptions StemJob::downloadOptions()
{
    return juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
        .withConnectionTimeoutMs (120000)
        .withNumRedirectsToFollow (5);
}
} // namespace ond
