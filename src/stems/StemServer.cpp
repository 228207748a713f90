/*
 * Talks to the stem server through WatchedRequest. It offers a /health probe of five tries, a
 * request opener that retries for up to 30 minutes, and a stem download. The download reuses an
 * earlier file, streams into a ".part" file, names the result by its content and stores WAVs as
 * FLAC. Waits are 100 ms steps that check the guard, and the host hears after attempts whether the
 * server answered. A cancelled guard makes each entry point give up with false, null or an empty
 * File.
 */
#include "StemServer.h"

#include "LosslessStem.h"
#include "account/RequestDeadlines.h"

namespace ond
{
namespace
{
constexpr int kHealthAttempts = 5;
constexpr int kHealthTimeoutMs = 5000;
// That is 30 minutes of retrying, measured on the host's clock from the first attempt.
constexpr juce::int64 kRetryForMs = 30 * 60 * 1000;
constexpr int kStepMs = 100;
// Earlier files of this size or less are not reused but downloaded again.
constexpr juce::int64 kReusableBytes = 1000;

// The order in which an earlier download of the same target is looked for; the first file large
// enough is returned.
const char* const kStemExtensions[] = { ".mp3", ".wav", ".ogg", ".flac", ".m4a" };

/** Sleeps `steps` steps of 100 ms; false as soon as the guard is found cancelled. */
bool waitSteps (const JobGuard& guard, Clock& clock, int steps)
{
    for (int i = 0; i < steps; ++i)
    {
        if (! guard.active())
            return false;

        clock.sleepMs (kStepMs);
    }

    return true;
}

enum class Copy { complete, incomplete, tooLarge };

Copy copyToFile (WatchedRequest& request, const juce::File& file, juce::int64 maxBytes)
{
    auto& in = *request.body();
    const auto expected = in.getTotalLength();

    // getTotalLength is negative when the length is unknown, so only an announced length above the
    // cap is refused here.
    if (expected > maxBytes)
        return Copy::tooLarge;

    // More than announced, or more than a stem may be, is not a stem: stop writing.
    const auto limit = expected > 0 ? expected : maxBytes;
    juce::int64 written = 0;

    {
        file.getParentDirectory().createDirectory();
        juce::FileOutputStream out (file, 16384);

        // Seeking to the start and truncating drops whatever an earlier attempt left in the
        // ".part" file.
        if (! out.openedOk() || ! out.setPosition (0) || out.truncate().failed())
            return Copy::incomplete;

        char block[8192];

        for (;;)
        {
            const auto n = in.read (block, (int) sizeof (block));

            // A closed window or a passed deadline aborts the transfer: what came is no stem.
            if (! request.live())
                return Copy::incomplete;

            if (n <= 0)
                break;

            if (written + n > limit)
                return Copy::tooLarge;

            if (! out.write (block, (size_t) n))
                return Copy::incomplete;

            written += n;
        }

        out.flush();

        if (out.getStatus().failed())
            return Copy::incomplete;
    }

    // With an announced length, only an exact match is complete. For example, 4,999,000 bytes read
    // of 5,000,000 announced is incomplete. Without one, any non-empty body counts.
    const auto complete = expected > 0 ? written == expected : written > 0;
    return complete ? Copy::complete : Copy::incomplete;
}
/** One download attempt of `url` into `file`; its request ends with it, before any wait. */
Copy downloadOnce (const JobGuard& guard, const juce::URL& url, const juce::URL::InputStreamOptions& options,
                   const juce::File& file, juce::int64 maxBytes)
{
    int status = 0;
    // The status code is captured so that error pages are not saved as stems.
    WatchedRequest request (url, juce::URL::InputStreamOptions (options).withStatusCode (&status),
                            RequestDeadline::stemDownloadMs, [guard] { return guard.active(); });

    // No answer, or an error page, is not a stem: either counts as a failed attempt.
    if (! request.answered() || status >= 400)
        return Copy::incomplete;

    return copyToFile (request, file, maxBytes);
}
} // namespace

bool stemServerReachable (const JobGuard& guard, const juce::String& endpoint, Clock& clock)
{
    for (int attempt = 0; attempt < kHealthAttempts; ++attempt)
    {
        if (! guard.active())
            return false;

        const WatchedRequest probe (juce::URL (endpoint + "/health"),
                                    juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                        .withConnectionTimeoutMs (kHealthTimeoutMs)
                                        .withNumRedirectsToFollow (5),
                                    RequestDeadline::answerMs, [guard] { return guard.active(); });
        if (probe.answered())
            return true;

        // Ten steps leave about a second between the five probes, so an unreachable server is
        // declared after five tries.
        waitSteps (guard, clock, 10);
    }

    return false;
}

std::unique_ptr<WatchedRequest> openWithRetry (const JobGuard& guard, StemJobHost& host,
                                               const juce::URL& url, const juce::URL::InputStreamOptions& options,
                                               const std::vector<HttpUpload>& uploads)
{
    auto& clock = host.jobClock();
    const auto deadline = clock.nowMs() + kRetryForMs;

    while (guard.active())
    {
        if (auto request = std::make_unique<WatchedRequest> (url, options, RequestDeadline::submissionMs,
                                                             [guard] { return guard.active(); }, uploads);
            request->answered())
        {
            host.setServiceReachable (true);
            return request;
        }

        if (! guard.active())
            return nullptr;

        // A request without an answer while the guard is active marks the service unreachable
        // until a later answer.
        host.setServiceReachable (false);

        // Attempts are 3 s apart until the 30-minute deadline.
        if (clock.nowMs() >= deadline || ! waitSteps (guard, clock, 30))
            return nullptr;
    }

    return nullptr;
}

juce::String stemExtensionFor (const juce::File& file)
{
    juce::MemoryBlock head;
    juce::FileInputStream in (file);

    if (in.openedOk())
        in.readIntoMemoryBlock (head, 12);

    // Only the first 12 bytes are read. A short or unreadable file matches no magic and gets
    // ".mp3".
    const auto* b = static_cast<const unsigned char*> (head.getData());
    const auto size = head.getSize();
    const auto startsWith = [&] (const char* magic)
    {
        const auto len = std::strlen (magic);
        return size >= len && std::memcmp (b, magic, len) == 0;
    };

    if (startsWith ("fLaC")) return ".flac";
    if (startsWith ("RIFF")) return ".wav";
    if (startsWith ("OggS")) return ".ogg";
    return ".mp3";   // "ID3", an MPEG frame sync, or content we cannot tell
}

juce::File downloadStemAutoExt (const JobGuard& guard, StemJobHost& host, const juce::URL& url,
                                const juce::URL::InputStreamOptions& options, const juce::File& target,
                                juce::int64 maxBytes)
{
    for (const auto* ext : kStemExtensions)
    {
        const auto existing = target.withFileExtension (ext);

        if (existing.existsAsFile() && existing.getSize() > kReusableBytes)
            return existing;
    }

    const auto temp = target.withFileExtension ("part");
    auto& clock = host.jobClock();
    const auto deadline = clock.nowMs() + kRetryForMs;

    while (guard.active())
    {
        const auto copied = downloadOnce (guard, url, options, temp, maxBytes);

        if (copied == Copy::complete)
        {
            host.setServiceReachable (true);
            // The extension comes from the content, not the address, so a WAV served under any
            // name ends as ".wav" and is then converted.
            const auto final = target.withFileExtension (stemExtensionFor (temp));

            if (final.getFullPathName().equalsIgnoreCase (temp.getFullPathName()))
                return temp;

            // Any file already under the final name is removed first; a reusable one would have
            // been returned above.
            final.deleteFile();

            // If the rename fails, the complete ".part" file is returned as the stem.
            if (! temp.moveFileTo (final))
                return temp;

            // storeLosslessly returns the WAV itself when conversion is not possible.
            return final.hasFileExtension (".wav") ? storeLosslessly (final) : final;
        }

        temp.deleteFile();

        // An oversize body ends the retries at once with an empty File.
        if (copied == Copy::tooLarge)
            return {};

        // A download the window abandoned says nothing of the server.
        if (! guard.active())
            return {};

        host.setServiceReachable (false);

        // Failed attempts are retried 3 s apart until 30 minutes have passed since the first.
        if (clock.nowMs() >= deadline || ! waitSteps (guard, clock, 30))
            return {};
    }

    return {};
}
} // namespace ond
