/*
 * Runs one Suno stem job or stem reuse: it passes a plan and a form built from the request to
 * StemJob::run through a host wrapper that reports when authorisation succeeds, then downloads the
 * first file the finished status names. The target is a sanitised prefix plus that name, and it is
 * checked to lie inside the stems folder both before and after the download.
 */
#include "SunoStemJob.h"

#include "stems/SafeFileName.h"

namespace ond
{
namespace
{
constexpr juce::int64 kUsableBytes = 1000;

/** Passes everything on to the real host and tells when the authorisation is through. */
class AuthorisationWatch final : public StemJobHost
{
public:
    // Holds the host by reference; run keeps both on its stack for the whole job.
    AuthorisationWatch (StemJobHost& inner, std::function<void()> authorised)
        : host (inner), onAuthorised (std::move (authorised)) {}

    // The callback runs only on an ok authorisation; a failed one is passed back with no notice.
    AuthClient::Authorized authorizeJobRetry (const juce::String& kind) override
    {
        auto auth = host.authorizeJobRetry (kind);

        if (auth.ok && onAuthorised != nullptr)
            onAuthorised();

        return auth;
    }

    void cancelJob (const juce::String& jobToken) override { host.cancelJob (jobToken); }
    void setServiceReachable (bool reachable) override { host.setServiceReachable (reachable); }
    Clock& jobClock() override { return host.jobClock(); }

private:
    StemJobHost& host;
    std::function<void()> onAuthorised;
};

// Keeps ASCII letters and digits only, so an id brings no separators or dots into a file name:
// "ab-1/2" becomes "ab12".
juce::String lettersAndDigits (const juce::String& text)
{
    juce::String kept;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9'))
            kept += *p;

    return kept;
}

// At the default 2000 ms interval, 900 polls allow about 30 minutes for a new job and 300 about 10
// for a reuse.
StemJobPlan stemPlan (const SunoStemJob::Request& request)
{
    StemJobPlan plan;
    plan.kind = request.isReuse() ? "stem_reuse" : "stem_suno";
    plan.submitPath = "/stem";
    plan.submitTimeoutMs = 30000;
    plan.pollIntervalMs = request.pollIntervalMs;
    plan.pollLimit = request.isReuse() ? 300 : 900;
    plan.unreachableText = "cannot reach SunoServer";
    plan.failureText = request.isReuse() ? "reuse failed" : "stem failed";
    return plan;
}

// Missing properties read as "", so lists built from one array stay aligned by index; a non-array
// gives an empty list.
juce::StringArray field (const juce::var& items, const char* key)
{
    juce::StringArray values;

    if (const auto* list = items.getArray())
        for (const auto& item : *list)
            values.add (item.getProperty (key, "").toString());

    return values;
}
} // namespace

juce::File SunoStemJob::stemFile (const juce::File& stemsFolder, const Request& request, const juce::String& name)
{
    const auto prefix = request.isReuse() ? "reuse_" + lettersAndDigits (request.reuseStemId)
                                          : "suno_" + lettersAndDigits (request.sourceClip);
    return safeChildFile (stemsFolder, prefix + "_" + name);
}

SunoStemJob::Result SunoStemJob::run (StemJobHost& host, const JobGuard& guard, const Request& request)
{
    const auto say = [&request] (const char* text) { if (request.status != nullptr) request.status (text); };

    if (request.isReuse())
        say ("Loading stem...");
    else
        say ("Authorizing Suno stem...");

    // A new job announces separating only once it is authorised; a reuse never does.
    AuthorisationWatch watch (host, [&] { if (! request.isReuse()) say ("Separating MAX"); });

    // A reuse sends only the stem and the stem id; a new job sends the clip, the stem and the
    // comma-joined candidates, e.g. "Bass,Low".
    const auto form = [&request] (const juce::URL& url, const AuthClient::Authorized& auth)
    {
        auto submit = HttpForm { url }.withParameter ("job_token", auth.jobToken);

        if (request.isReuse())
            return submit.withParameter ("want", request.stem).withParameter ("reuse_stem_id", request.reuseStemId);

        return submit.withParameter ("source_clip", request.sourceClip)
            .withParameter ("want", request.stem)
            .withParameter ("candidates", request.candidates.joinIntoString (","));
    };

    // Progress is clamped to 0.05 … 0.97 so the ring never looks empty or full while the job runs;
    // a status without progress stores 0.1.
    const auto onStatus = [&request] (const juce::var& status)
    {
        if (request.ring != nullptr)
            request.ring->store (juce::jlimit (0.05f, 0.97f, (float) status.getProperty ("progress", 0.1)));

        return false;
    };

    Result result;
    // The watch goes to StemJob::run so that the callback fires; the download below uses the real
    // host.
    const auto outcome = StemJob::run (watch, guard, stemPlan (request), form, onStatus);
    result.end = outcome.end;

    if (outcome.end != StemJob::Outcome::End::done)
    {
        result.error = outcome.error;
        return result;
    }

    // The result stays failed until the file is checked, so each early return below reports
    // failure.
    result.end = StemJob::Outcome::End::failed;
    const auto* files = outcome.status.getProperty ("files", {}).getArray();
    const auto name = files != nullptr && ! files->isEmpty() ? files->getReference (0).getProperty ("name", "").toString()
                                                             : juce::String();

    if (name.isEmpty())
    {
        result.error = "no stem file";
        return result;
    }

    const auto target = stemFile (request.stemsFolder, request, name);
    juce::File file;

    // A target outside the folder is never fetched; file stays empty and fails the check below.
    if (liesInside (target, request.stemsFolder))
        file = downloadStemAutoExt (guard, host, StemJob::downloadUrl (outcome.auth.endpoint, outcome.jobId, name),
                                    StemJob::downloadOptions(), target, request.maxStemBytes);

    // Cancellation ends quietly with no error, even after a file arrived.
    if (! guard.active())
    {
        result.end = StemJob::Outcome::End::quiet;
        return result;
    }

    // The content chooses the extension, so the file actually written is checked again; 1000 bytes
    // or less fails.
    if (! file.existsAsFile() || file.getSize() <= kUsableBytes || ! liesInside (file, request.stemsFolder))
    {
        result.error = "download failed";
        return result;
    }

    result.end = StemJob::Outcome::End::done;
    result.file = file;

    if (! request.isReuse())
    {
        result.source = outcome.status.getProperty ("source", "").toString();
        const auto stems = outcome.status.getProperty ("stems", {});
        result.ids = field (stems, "id");
        result.names = field (stems, "name");
    }

    return result;
}
} // namespace ond
