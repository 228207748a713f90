/*
 * Builds the generation request, hands it to StemJob::run with a plan for submission and polling,
 * and passes each status answer to StatusFollower, which saves the cover clip, raises the progress
 * ring, drives the captcha and delivers versions. The form builder captures the endpoint during
 * authorisation, and onSubmitted joins it with the job id into the captcha page address. After the
 * run, the outcome and the count of delivered versions decide between a quiet withdrawal, success
 * with clip_ids.json written, or a failure message.
 */
#include "GenerationJob.h"

#include "stems/CaptchaWatch.h"
#include "stems/GenerationFiles.h"

#include <set>

namespace ond
{
namespace
{
using End = StemJob::Outcome::End;

HttpForm generateForm (const juce::URL& url, const AuthClient::Authorized& auth, const GenerationJob::Request& r)
{
    auto form = HttpForm { url }.withParameter ("job_token", auth.jobToken)
                    .withParameter ("style", r.style)
                    .withParameter ("instrument", r.instrument)
                    .withParameter ("prompt", r.prompt)
                    .withParameter ("pipeline", "v2");

    // Sources are checked in order and only one is used: a stored clip id wins over a
    // vocal-removal job, which wins over uploading the recording; only the last attaches a file.
    if (r.regenClipId.isNotEmpty())
        return form.withParameter ("regen_clip_id", r.regenClipId);

    if (r.devocalJobId.isNotEmpty())
        return form.withParameter ("stem_url", r.stemUrl).withParameter ("devocal_job_id", r.devocalJobId);

    // The MIME type comes from the extension alone; anything but .ogg or .mp3, including .flac, is
    // sent as audio/wav.
    const auto mime = r.recording.hasFileExtension ("ogg") ? "audio/ogg"
                      : r.recording.hasFileExtension ("mp3") ? "audio/mpeg"
                                                               : "audio/wav";
    return form.withFileToUpload ("audio", r.recording, mime);
}

/** The ring while the versions are being made: 0.75 once a mix exists, else 0.2 … 0.73. */
float ringTargetOf (const juce::var& status)
{
    if (const auto* clips = status.getProperty ("clips", {}).getArray())
        for (const auto& clip : *clips)
            if ((bool) clip.getProperty ("mix_ready", false))
                return 0.75f;

    // Example: progress 0.5 gives 0.2 + 0.275 = 0.475. Progress 1 would give 0.75 but is capped at
    // 0.73, below the mix-ready value. A missing progress defaults to 0.1, giving 0.255.
    const auto progress = (float) static_cast<double> (status.getProperty ("progress", 0.1));
    return juce::jlimit (0.2f, 0.73f, 0.2f + 0.55f * progress);
}

juce::String clipIdOf (const juce::var& status, int version)
{
    // Returns the clip of the first files entry with the matching version, or empty.
    if (const auto* files = status.getProperty ("files", {}).getArray())
        for (const auto& file : *files)
            if ((int) file.getProperty ("version", -1) == version)
                return file.getProperty ("clip", "").toString();

    return {};
}

/** Turns status answers into the listener's calls. */
class StatusFollower
{
public:
    StatusFollower (StemJobHost& h, const GenerationJob::Request& r, GenerationJob::Controls& c, GenerationJob::Listener& l)
        : host (h), request (r), listener (l), captcha (c.browserOpened)
    {
        // A regeneration starts with the cover marked saved, so cover_clip.json is not rewritten
        // for it.
        coverSaved = request.regenClipId.isNotEmpty(); // the server already holds this take
    }

    juce::String captchaPage;

    void follow (const juce::var& status)
    {
        // The cover clip is tried on every answer until a write succeeds, so a failed write is
        // retried on the next poll.
        saveCoverClip (status);

        const auto state = status.getProperty ("state", "").toString();

        // The ring stops moving once any version has been delivered, and while the captcha is up.
        if (state != "needs_captcha" && delivered.empty())
            listener.raiseRing (ringTargetOf (status));

        // The captcha step runs before delivery, so a page shown and a version delivered in the
        // same answer reach the listener in that order.
        switch (captcha.next (status, host.jobClock().nowMs()))
        {
            case CaptchaWatch::Action::show:     listener.showCaptcha (captchaPage); break;
            case CaptchaWatch::Action::fallback: listener.browserFallback(); break;
            case CaptchaWatch::Action::solved:   listener.captchaSolved(); break;
            case CaptchaWatch::Action::none:     break;
        }

        deliverVersions (status);
    }

    int deliveredCount() const { return (int) delivered.size(); }

private:
    void saveCoverClip (const juce::var& status)
    {
        if (coverSaved)
            return;

        const auto id = status.getProperty ("cover_clip_id", "").toString();

        if (id.isNotEmpty())
            coverSaved = GenerationFiles::writeCoverClip (request.outFolder, id,
                                                          GenerationFiles::modificationMs (request.recording));
    }

    void deliverVersions (const juce::var& status)
    {
        const auto clips = status.getProperty ("clips", {});

        if (const auto* list = clips.getArray())
        {
            for (const auto& clip : *list)
            {
                const auto v = (int) clip.getProperty ("version", -1);

                // Only versions 0 and 1 that are stem_ready and have a stem job id pass, each
                // once. Slots follow arrival order, so if version 1 arrives first it takes slot 0
                // and is marked first.
                if ((v != 0 && v != 1) || delivered.count (v) > 0 || ! (bool) clip.getProperty ("stem_ready", false)
                    || clip.getProperty ("stem_job_id", "").toString().isEmpty())
                    continue;

                GenerationJob::Version version;
                version.serverVersion = v;
                version.slot = (int) delivered.size();
                version.clipId = clipIdOf (status, v);
                version.clips = clips;
                version.first = delivered.empty();
                delivered.insert (v);
                listener.versionReady (version);
            }
        }
    }

    StemJobHost& host;
    const GenerationJob::Request& request;
    GenerationJob::Listener& listener;
    CaptchaWatch captcha;
    bool coverSaved = false;
    std::set<int> delivered;
};
} // namespace

GenerationJob::Result GenerationJob::run (StemJobHost& host, const JobGuard& guard, const Request& request,
                                          Controls& controls, Listener& listener)
{
    StatusFollower follower (host, request, controls, listener);
    juce::String endpoint;

    StemJobPlan plan;
    plan.kind = "generate";
    plan.submitPath = "/generate";
    plan.submitTimeoutMs = 60000;
    plan.pollIntervalMs = 2000;
    plan.pollLimit = 900;
    plan.unreachableText = "cannot reach SunoServer";
    plan.failureText = "submit failed";
    plan.userCancelled = [&controls] { return controls.captchaCancelled.load(); };
    plan.onSubmitted = [&follower, &endpoint] (const juce::String& jobId)
    { follower.captchaPage = endpoint + "/captcha/" + juce::URL::addEscapeChars (jobId, false); };

    const auto outcome = StemJob::run (host, guard, plan,
                                       [&request, &endpoint] (const juce::URL& url, const AuthClient::Authorized& auth)
                                       {
                                           endpoint = auth.endpoint;
                                           return generateForm (url, auth, request);
                                       },
                                       [&follower] (const juce::var& status)
                                       {
                                           follower.follow (status);
                                           return false;
                                       });
    Result result;
    result.httpStatus = outcome.httpStatus;
    result.delivered = follower.deliveredCount();

    if (outcome.end == End::quiet)
    {
        // Left by the window after submission: withdrawn, so its credits come back, unless a
        // version was handed over already. The window keeps that version, so the job is paid.
        if (outcome.jobId.isNotEmpty() && result.delivered == 0)
            host.cancelJob (outcome.auth.jobToken);

        result.end = End::quiet;
        return result;
    }

    // Any delivered version makes the run a success even if StemJob then reported a failure;
    // clip_ids.json is built from the last status answer, and its write result is ignored.
    if (result.delivered > 0)
    {
        GenerationFiles::writeClipIds (request.outFolder, outcome.status.getProperty ("files", {}));
        result.end = End::done;
        return result;
    }

    result.error = outcome.error;

    // The failure text is refined only for a submitted job that was not cancelled: the server's
    // error text first, else a server-side error state, else a generic no-clips message; otherwise
    // StemJob's error stands.
    if (outcome.jobId.isNotEmpty() && ! outcome.cancelled)
    {
        const auto failedOnServer = outcome.status.getProperty ("state", "").toString() == "error";
        const auto text = outcome.status.getProperty ("error", "").toString();
        result.error = text.isNotEmpty() ? text
                       : failedOnServer  ? "generation failed"
                                         : "generation produced no usable clips";
    }

    return result;
}
} // namespace ond
