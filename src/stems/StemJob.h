#pragma once

#include "account/AuthClient.h"
#include "account/HttpUpload.h"
#include "stems/JobGuard.h"
#include "stems/StemJobHost.h"

#include <functional>

namespace ond
{
/** What sets one kind of stem-server job apart from the others. */
struct StemJobPlan
{
    juce::String kind;             ///< the authorisation kind, e.g. "vocal_probe"
    juce::String submitPath;       ///< e.g. "/detect_vocals"; empty when the job was submitted elsewhere
    int submitTimeoutMs = 30000;
    bool probeHealth = false;      ///< ask "/health" before submitting
    int pollIntervalMs = 2000;
    int pollLimit = 900;
    bool requestBeforeSleep = false; ///< poll at once and sleep after each answer that is not final
    juce::String unreachableText;  ///< when the submission cannot be sent
    juce::String failureText;      ///< default of "detail" (refused) and of "error" (failed)

    /** Checked before each status request once the job is submitted: true withdraws the
        job on the account service and fails it with "cancelled". Any thread.
    */
    std::function<bool()> userCancelled;

    /** Called once the server accepted the job, with its job id (before the first poll). */
    std::function<void (const juce::String& jobId)> onSubmitted;
};

/** The common shape of a stem-server job: authorise, probe, submit, poll.

    Runs on the job's own worker thread. Every wait is split into 100 ms steps that check
    the guard, and every request to the stem server is abandoned once the guard is
    cancelled, so a closed window ends the job within one step: the outcome is then
    `quiet`, and the caller posts nothing. A job the window left before it was submitted
    is cancelled on the account service; one that was submitted is left to the server.
*/
class StemJob
{
public:
    struct Outcome
    {
        enum class End { done, failed, quiet };

        End end = End::failed;
        juce::String error;          ///< why it failed
        int httpStatus = 0;          ///< the authorisation's HTTP status, for the out-of-credit prompt
        AuthClient::Authorized auth; ///< endpoint and job token
        juce::String jobId;
        juce::var status;            ///< the last status answer
        bool timedOut = false;       ///< the poll limit ran out
        bool cancelled = false;      ///< the user cancelled it (the plan's userCancelled)
    };

    /** Builds the submission form from the submission address and the authorisation;
        required when the plan has a submit path.
    */
    using FormBuilder = std::function<HttpForm (const juce::URL& submitUrl, const AuthClient::Authorized&)>;

    /** Sees every status answer; returns true to stop polling early. */
    using StatusHandler = std::function<bool (const juce::var& status)>;

    /** Runs the job to its end. `jobId` is used, and nothing is submitted, when the plan
        has no submit path (a separation polls the job a generation started).
        Blocking; worker threads only.
    */
    static Outcome run (StemJobHost& host, const JobGuard& guard, const StemJobPlan& plan,
                        const FormBuilder& form, const StatusHandler& onStatus, const juce::String& jobId = {});

    /** endpoint + "/download/" + jobId + "/" + name, the last two percent-escaped. */
    static juce::URL downloadUrl (const juce::String& endpoint, const juce::String& jobId, const juce::String& name);

    /** The options of a download: GET, 120 s connect time-out, 5 redirects. */
    static juce::URL::InputStreamOptions downloadOptions();
};
} // namespace ond
