#pragma once

#include "account/WatchedRequest.h"
#include "stems/JobGuard.h"
#include "stems/StemJobHost.h"

#include <juce_core/juce_core.h>

namespace ond
{
/** Largest file a stem-server download may write (1 GiB): an endless answer fails. */
constexpr juce::int64 kMaxDownloadBytes = juce::int64 (1) << 30;

/** Probes endpoint + "/health" up to 5 times, 1 s apart. True as soon as any answer
    arrives (whatever its HTTP status); false after five failed connections or as soon
    as the guard is cancelled, a probe under way included. Blocking; worker threads only.
*/
bool stemServerReachable (const JobGuard& guard, const juce::String& endpoint, Clock& clock);

/** Opens `url` (a job submission, with the form's `uploads`) until it succeeds, the guard is cancelled or 30
    minutes have passed, waiting 3 s between attempts. Reports to the host whether each
    attempt reached the server. Returns the answered request, which the guard and the
    submission deadline still watch while its answer is read, or null. Blocking; worker
    threads only.
*/
std::unique_ptr<WatchedRequest> openWithRetry (const JobGuard& guard, StemJobHost& host,
                                               const juce::URL& url, const juce::URL::InputStreamOptions& options,
                                               const std::vector<HttpUpload>& uploads = {});

/** Downloads `url` next to `target` and names it after its content (".flac", ".wav",
    ".ogg" or ".mp3"); a WAV stem is kept as FLAC where FLAC holds its samples exactly
    (storeLosslessly). A file of more than 1000 bytes already there under any of the
    five stem extensions is returned without a request. An HTTP error answer or a short
    download is deleted and retried every 3 s for up to 30 minutes. One that announces more
    than `maxBytes`, or passes the length it announced or `maxBytes` while it is written,
    is deleted and fails at once. Each attempt is abandoned once the stem download deadline
    passes, and at once when the guard is cancelled, whatever the server does. Returns the
    file, or an empty File on failure or cancellation. Blocking; worker threads only.
*/
juce::File downloadStemAutoExt (const JobGuard& guard, StemJobHost& host, const juce::URL& url,
                                const juce::URL::InputStreamOptions& options, const juce::File& target,
                                juce::int64 maxBytes = kMaxDownloadBytes);

/** The extension a downloaded stem's first bytes call for (".mp3" when unknown). */
juce::String stemExtensionFor (const juce::File& file);
} // namespace ond
