#include "StemServer.h"

namespace ond
{
namespace
{
constexpr int kHealthAttempts = 5;
constexpr int kHealthTimeoutMs = 5000;
constexpr juce::int64 kRetryForMs = 30 * 60 * 1000;
constexpr int kStepMs = 100;
constexpr juce::int64 kReusableBytes = 1000;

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

Copy copyToFile (juce::InputStream& in, const juce::File& file, juce::int64 maxBytes)
{
    const auto expected = in.getTotalLength();

    if (expected > maxBytes)
        return Copy::tooLarge;

    // More than announced, or more than a stem may be, is not a stem: stop writing.
    const auto limit = expected > 0 ? expected : maxBytes;
    juce::int64 written = 0;

    {
        file.getParentDirectory().createDirectory();
        juce::FileOutputStream out (file, 16384);

        if (! out.openedOk() || ! out.setPosition (0) || out.truncate().failed())
            return Copy::incomplete;

        char block[8192];

        for (;;)
        {
            const auto n = in.read (block, (int) sizeof (block));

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

    const auto complete = expected > 0 ? written == expected : written > 0;
    return complete ? Copy::complete : Copy::incomplete;
}
} // namespace

bool stemServerReachable (const JobGuard& guard, const juce::String& endpoint, Clock& clock)
{
    for (int attempt = 0; attempt < kHealthAttempts; ++attempt)
    {
        if (! guard.active())
            return false;

        const auto stream = juce::URL (endpoint + "/health")
                                .createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                                        .withConnectionTimeoutMs (kHealthTimeoutMs)
                                                        .withNumRedirectsToFollow (5));
        if (stream != nullptr)
            return true;

        waitSteps (guard, clock, 10);
    }

    return false;
}

std::unique_ptr<juce::InputStream> openWithRetry (const JobGuard& guard, StemJobHost& host,
                                                  const juce::URL& url, const juce::URL::InputStreamOptions& options)
{
    auto& clock = host.jobClock();
    const auto deadline = clock.nowMs() + kRetryForMs;

    while (guard.active())
    {
        if (auto stream = url.createInputStream (options))
        {
            host.setServiceReachable (true);
            return stream;
        }

        host.setServiceReachable (false);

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
        int status = 0;

        if (const auto stream = url.createInputStream (juce::URL::InputStreamOptions (options).withStatusCode (&status)))
        {
            // An error page is not a stem: it counts as a failed attempt.
            const auto copied = status >= 400 ? Copy::incomplete : copyToFile (*stream, temp, maxBytes);

            if (copied == Copy::complete)
            {
                host.setServiceReachable (true);
                const auto final = target.withFileExtension (stemExtensionFor (temp));

                if (final.getFullPathName().equalsIgnoreCase (temp.getFullPathName()))
                    return temp;

                final.deleteFile();
                return temp.moveFileTo (final) ? final : temp;
            }

            temp.deleteFile();

            if (copied == Copy::tooLarge)
                return {};
        }

        host.setServiceReachable (false);

        if (clock.nowMs() >= deadline || ! waitSteps (guard, clock, 30))
            return {};
    }

    return {};
}
} // namespace ond
