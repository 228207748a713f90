/*
 * Runs the two vocal jobs through StemJob::run, each with its own plan, a form carrying the job
 * token and an audio upload, and a status handler that maps progress into its own slice of the
 * ring. Both probe the server's health first; the check uploads a probe file it writes beforehand,
 * and the removal uploads the recording itself.
 */
#include "VocalJobs.h"

#include "stems/VocalProbe.h"

namespace ond::VocalJobs
{
namespace
{
constexpr const char* kUnreachable = "Stem server not reachable";

// A status without progress counts as 0.3; ringFrom clamps the result.
float progressOf (const juce::var& status)
{
    return (float) static_cast<double> (status.getProperty ("progress", 0.3));
}

/** Reports from + (to − from) × progress, kept within from … to. */
StemJob::StatusHandler ringFrom (const RingTarget& ring, float from, float to)
{
    // E.g. 0.02 to 0.12 at progress 0.5 reports 0.07, and progress above 1 stays at 0.12; an empty
    // target is skipped.
    return [ring, from, to] (const juce::var& status)
    {
        if (ring != nullptr)
            ring (juce::jlimit (from, to, from + (to - from) * progressOf (status)));

        return false;
    };
}
} // namespace

StemJob::Outcome check (StemJobHost& host, const JobGuard& guard, const juce::File& recording,
                        const juce::File& probe, const RingTarget& ring)
{
    // No job is submitted when the probe can't be written.
    if (! VocalProbe::write (recording, probe))
    {
        StemJob::Outcome outcome;
        outcome.error = "Couldn't read the recording";
        return outcome;
    }

    // 300 one-second polls allow about five minutes; the removal's 900 two-second polls allow
    // about thirty.
    StemJobPlan plan;
    plan.kind = "vocal_probe";
    plan.submitPath = "/detect_vocals";
    plan.probeHealth = true;
    plan.pollIntervalMs = 1000;
    plan.pollLimit = 300;
    plan.unreachableText = kUnreachable;
    plan.failureText = "vocal check failed";

    return StemJob::run (host, guard, plan,
                         [probe] (const juce::URL& url, const AuthClient::Authorized& auth)
                         {
                             return HttpForm { url }.withParameter ("job_token", auth.jobToken)
                                 .withFileToUpload ("file", probe, "audio/wav");
                         },
                         ringFrom (ring, 0.02f, 0.12f));
}

juce::String verdictOf (const StemJob::Outcome& check)
{
    // A missing verdict gives an empty string; upper-casing makes "vocal_only" equal "VOCAL_ONLY".
    return check.status.getProperty ("verdict", "").toString().toUpperCase();
}

StemJob::Outcome remove (StemJobHost& host, const JobGuard& guard, const juce::File& recording, const RingTarget& ring)
{
    StemJobPlan plan;
    plan.kind = "vocal_strip";
    plan.submitPath = "/devocal";
    plan.probeHealth = true;
    plan.pollIntervalMs = 2000;
    plan.pollLimit = 900;
    plan.unreachableText = kUnreachable;
    plan.failureText = "vocal removal failed";

    // Any extension but .ogg is sent as WAV.
    const auto mime = recording.hasFileExtension ("ogg") ? "audio/ogg" : "audio/wav";
    auto outcome = StemJob::run (host, guard, plan,
                                 [recording, mime] (const juce::URL& url, const AuthClient::Authorized& auth)
                                 {
                                     return HttpForm { url }.withParameter ("job_token", auth.jobToken)
                                         .withFileToUpload ("file", recording, mime);
                                 },
                                 ringFrom (ring, 0.12f, 0.2f));

    // A removal that ran and failed says only that; the server's text is not shown.
    if (outcome.end == StemJob::Outcome::End::failed && outcome.jobId.isNotEmpty() && ! outcome.cancelled)
        outcome.error = plan.failureText;

    return outcome;
}
} // namespace ond::VocalJobs
