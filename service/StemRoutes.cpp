/*
 * Maps the stem server's URLs onto jobs. Each submission endpoint checks its fields, spends a job
 * token of its own kind, creates a job in the registry and hands the prepared work to a job
 * thread, answering only with the job id. The status, captcha and download routes then find the
 * job by the id in the path and read or drive it. Field checks run before the token is used, so a
 * submission rejected for its fields leaves its token unspent.
 */
#include "StemRoutes.h"

#include "FormFields.h"
#include "HttpReplies.h"
#include "StemWorkers.h"

#include <functional>

namespace ond::service::StemRoutes
{
namespace
{
using HttpReplies::sendError;

/** Checks a submission's fields and returns the work that runs the job, or sets `error`. */
using Preparer = std::function<std::function<void (std::shared_ptr<StemJob>)> (const FormFields&, std::string& error)>;

// The test switches for this kind come first. "no_answer" holds the request for up to ten minutes
// or until shutdown and then answers 503, and "no_job_id" answers 200 with ok false and no job id.
void submit (ServiceContext& ctx, const httplib::Request& req, httplib::Response& res, const std::string& kind,
             const Preparer& prepare)
{
    if (ctx.switches.take (kind, "no_answer"))
    {
        ctx.switches.holdUntilShutdown (std::chrono::minutes (10));
        return sendError (res, 503, "no answer");
    }

    if (ctx.switches.take (kind, "no_job_id"))
    {
        auto body = HttpReplies::object();
        body.getDynamicObject()->setProperty ("ok", false);
        body.getDynamicObject()->setProperty ("detail", "The server is busy, please retry later");
        return HttpReplies::sendJson (res, 200, body);
    }

    const FormFields form (req);
    std::string error;
    const auto work = prepare (form, error);
    if (! work)
        return sendError (res, 400, error);

    // Spent only after prepare has succeeded; a token that useJobToken rejects for this kind gets
    // 403.
    const auto ticket = ctx.accounts.useJobToken (form.value ("job_token"), kind);
    if (! ticket)
        return sendError (res, 403, "invalid job token");

    auto job = ctx.jobs.create (kind, ticket->id);
    // The work runs later on a job thread. The job is captured by shared pointer, so it stays
    // alive however long the work takes.
    ctx.jobs.run ([work, job] { work (job); });

    auto body = HttpReplies::object();
    body.getDynamicObject()->setProperty ("ok", true);
    body.getDynamicObject()->setProperty ("job_id", juce::String (job->id));
    HttpReplies::sendJson (res, 200, body);
}

/** Keeps an uploaded file in the job's folder under a name of our own. */
juce::File keepUpload (StemJob& job, const std::string& content)
{
    // A fixed name, so nothing from the client's file name reaches the file system.
    const auto file = job.folder.getChildFile ("upload");
    file.replaceWithData (content.data(), content.size());
    return file;
}

std::function<void (std::shared_ptr<StemJob>)> uploadJob (
    ServiceContext& ctx, const FormFields& form, const char* field, std::string& error,
    void (*worker) (ServiceContext&, std::shared_ptr<StemJob>, juce::File))
{
    const auto* file = form.file (field);
    if (file == nullptr || file->content.empty())
    {
        error = std::string ("the file field \"") + field + "\" is required";
        return {};
    }

    // The content is copied into the closure because the request is gone by the time the worker
    // runs; the file is written only then, inside the job's folder.
    return [&ctx, content = file->content, worker] (std::shared_ptr<StemJob> job)
    { worker (ctx, job, keepUpload (*job, content)); };
}

std::function<void (std::shared_ptr<StemJob>)> prepareGenerate (ServiceContext& ctx, const FormFields& form, std::string& error)
{
    // These limits count bytes of the submitted text.
    StemWorkers::GenerationRequest request { form.value ("style"), form.value ("instrument"), form.value ("prompt"), {}, {} };

    if (request.style.size() > 200 || request.instrument.size() > 100 || request.prompt.size() > 2000)
    {
        error = "style, instrument or prompt is too long";
        return {};
    }

    const auto regen = form.value ("regen_clip_id");
    const auto devocalId = form.value ("devocal_job_id");
    std::string content;

    // The three sources are tried in order: regen_clip_id wins over devocal_job_id, which wins
    // over an uploaded "audio" file. Only the first one present is checked.
    if (! regen.empty())
    {
        juce::File folder;
        if (! ctx.clips.find (regen, folder) || ! folder.getChildFile ("take.wav").existsAsFile())
        {
            error = "unknown regen_clip_id";
            return {};
        }
        request.coverClipId = regen;
    }
    else if (! devocalId.empty())
    {
        // Only this server's own vocal removals are accepted; nothing is fetched from elsewhere.
        const auto stemUrl = juce::String (form.value ("stem_url")).trimCharactersAtEnd ("/").toStdString();
        const auto source = ctx.jobs.find (devocalId);

        if (stemUrl != ctx.stemUrl())
        {
            error = "stem_url must name this stem server";
            return {};
        }
        // The take is the earlier job's own devocal.wav, used in place without a copy. A vocal
        // removal that is still running, has failed or was cancelled gives no result here.
        if (source == nullptr || source->kind != "vocal_strip" || source->state() != "done"
            || ! source->findFile ("devocal.wav", request.takeFile))
        {
            error = "the vocal removal job has no result";
            return {};
        }
    }
    else if (const auto* file = form.file ("audio"); file != nullptr && ! file->content.empty())
    {
        content = file->content;
    }
    else
    {
        error = "send audio, stem_url with devocal_job_id, or regen_clip_id";
        return {};
    }

    // The lambda is mutable because an uploaded take's file is set on the captured request once
    // the job folder exists. For a regen or a vocal removal, content is empty and the request goes
    // to generate unchanged.
    return [&ctx, request, content] (std::shared_ptr<StemJob> job) mutable
    {
        if (! content.empty())
            request.takeFile = keepUpload (*job, content);
        StemWorkers::generate (ctx, job, request);
    };
}

void stem (ServiceContext& ctx, const httplib::Request& req, httplib::Response& res)
{
    const FormFields form (req);

    // The presence of reuse_stem_id picks the job kind, so the token must be a "stem_reuse" one in
    // that case and a "stem_suno" one otherwise.
    if (form.has ("reuse_stem_id"))
        return submit (ctx, req, res, "stem_reuse", [&ctx] (const FormFields& f, std::string& error)
        {
            std::string clip, name;
            if (! ctx.clips.findStem (f.value ("reuse_stem_id"), clip, name))
            {
                error = "unknown reuse_stem_id";
                return std::function<void (std::shared_ptr<StemJob>)>();
            }
            return std::function<void (std::shared_ptr<StemJob>)> (
                [&ctx, clip, name] (std::shared_ptr<StemJob> job) { StemWorkers::reuseStem (ctx, job, clip, name); });
        });

    submit (ctx, req, res, "stem_suno", [&ctx] (const FormFields& f, std::string& error)
    {
        const auto clip = f.value ("source_clip"), want = f.value ("want"), candidates = f.value ("candidates");
        juce::File folder;

        // Only the first failed check is reported; the source clip must exist in the catalogue and
        // have a tracks folder.
        if (! ctx.clips.find (clip, folder) || ! folder.getChildFile ("tracks").isDirectory())
            error = "unknown source_clip";
        else if (want.empty() || want.size() > 100 || candidates.size() > 1000)
            error = "want is required (at most 100 characters)";

        if (! error.empty())
            return std::function<void (std::shared_ptr<StemJob>)>();

        return std::function<void (std::shared_ptr<StemJob>)> (
            [&ctx, clip, want, candidates] (std::shared_ptr<StemJob> job) { StemWorkers::sunoStem (ctx, job, clip, want, candidates); });
    });
}

std::shared_ptr<StemJob> jobOf (ServiceContext& ctx, const httplib::Request& req, httplib::Response& res)
{
    // matches[1] is the first path capture, which the route patterns limit to characters other
    // than '/'.
    auto job = ctx.jobs.find (req.matches[1]);
    if (job == nullptr)
        sendError (res, 404, "unknown job");
    return job;
}

// The id written into the page is the registry's own id of a job that was found, not raw path
// text. On load, the script reports to /rendered, which sets captcha_rendered; the button posts
// back to solve the check.
std::string captchaPage (const std::string& jobId)
{
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>Ondalure - quick check</title></head>"
           "<body style=\"font-family:sans-serif;background:#0e2a33;color:#eaf6f8;text-align:center;padding-top:60px\">"
           "<h2>Quick check</h2><p>Press the button to continue your generation.</p>"
           "<form method=\"post\" action=\"/captcha/" + jobId + "\"><button type=\"submit\" style=\"font-size:18px\">"
           "I am not a robot</button></form>"
           "<script>fetch('/captcha/" + jobId + "/rendered', {method: 'POST'});</script></body></html>";
}

void download (ServiceContext& ctx, const httplib::Request& req, httplib::Response& res)
{
    const auto job = jobOf (ctx, req, res);
    juce::File file;

    if (job == nullptr)
        return;
    // A name the job never offered and a file gone from disk both answer 404.
    if (! job->findFile (req.matches[2], file) || ! file.existsAsFile())
        return sendError (res, 404, "no such file");

    // A download delivers the work: the first one charges the job, so that a later cancel
    // returns nothing. Work whose credits went back (a cancel, a failure) is not delivered.
    if (job->ticketId != 0 && ! ctx.accounts.settleJob (job->ticketId))
    {
        job->cancel();
        return sendError (res, 404, "no such file");
    }

    const auto size = (size_t) file.getSize();
    // A short download stops at half: a 1001-byte file announces 1001 bytes and stops after 500.
    const auto limit = job->shortDownloads ? size / 2 : size;
    auto stream = std::make_shared<juce::FileInputStream> (file);

    // Content-Length always announces the whole file; a short download just stops early.
    res.set_content_provider (size, "audio/wav", [stream, limit] (size_t offset, size_t length, httplib::DataSink& sink)
    {
        // Returning false ends the transfer. The position is set from offset on every call, so
        // each chunk reads exactly what the library asks for.
        if (offset >= limit || ! stream->openedOk() || ! stream->setPosition ((juce::int64) offset))
            return false;

        // Each chunk is at most 64 KiB and never crosses the limit: at offset 450 with a limit of
        // 500, the chunk is 50 bytes.
        std::vector<char> buffer (std::min<size_t> ({ length, limit - offset, (size_t) 65536 }));
        const auto n = stream->read (buffer.data(), (int) buffer.size());
        return n > 0 && sink.write (buffer.data(), (size_t) n);
    });
}
} // namespace

void install (httplib::Server& server, ServiceContext& ctx)
{
    server.Get ("/health", [] (const httplib::Request&, httplib::Response& res)
                { HttpReplies::sendJson (res, 200, juce::JSON::parse ("{\"ok\": true}")); });

    server.Post ("/detect_vocals", [&ctx] (const httplib::Request& req, httplib::Response& res)
                 {
                     submit (ctx, req, res, "vocal_probe", [&ctx] (const FormFields& f, std::string& e)
                             { return uploadJob (ctx, f, "file", e, StemWorkers::vocalCheck); });
                 });

    server.Post ("/devocal", [&ctx] (const httplib::Request& req, httplib::Response& res)
                 {
                     submit (ctx, req, res, "vocal_strip", [&ctx] (const FormFields& f, std::string& e)
                             { return uploadJob (ctx, f, "file", e, StemWorkers::devocal); });
                 });

    server.Post ("/generate", [&ctx] (const httplib::Request& req, httplib::Response& res)
                 {
                     submit (ctx, req, res, "generate", [&ctx] (const FormFields& f, std::string& e)
                             { return prepareGenerate (ctx, f, e); });
                 });

    server.Post ("/stem", [&ctx] (const httplib::Request& req, httplib::Response& res) { stem (ctx, req, res); });

    server.Get (R"(/status/([^/]+))", [&ctx] (const httplib::Request& req, httplib::Response& res)
                {
                    // An unknown id answers 404 through jobOf; otherwise the status JSON is served
                    // as is, whatever the job's state.
                    if (const auto job = jobOf (ctx, req, res))
                        res.set_content (job->statusJson(), "application/json");
                });

    server.Get (R"(/captcha/([^/]+))", [&ctx] (const httplib::Request& req, httplib::Response& res)
                {
                    if (const auto job = jobOf (ctx, req, res))
                        res.set_content (captchaPage (job->id), "text/html; charset=utf-8");
                });

    server.Post (R"(/captcha/([^/]+))", [&ctx] (const httplib::Request& req, httplib::Response& res)
                 {
                     if (const auto job = jobOf (ctx, req, res))
                     {
                         // Answers 409 when no worker is waiting, which includes a second press of
                         // the button.
                         if (! job->solveCaptcha())
                             return sendError (res, 409, "this job is not waiting for a check");
                         res.set_content ("<!doctype html><meta charset=\"utf-8\"><title>Ondalure</title>"
                                          "<p>Thank you. Your generation continues.</p>",
                                          "text/html; charset=utf-8");
                     }
                 });

    server.Post (R"(/captcha/([^/]+)/rendered)", [&ctx] (const httplib::Request& req, httplib::Response& res)
                 {
                     if (const auto job = jobOf (ctx, req, res))
                     {
                         job->markCaptchaRendered();
                         HttpReplies::sendJson (res, 200, juce::JSON::parse ("{\"ok\": true}"));
                     }
                 });

    server.Get (R"(/download/([^/]+)/([^/]+))", [&ctx] (const httplib::Request& req, httplib::Response& res)
                { download (ctx, req, res); });
}
} // namespace ond::service::StemRoutes
