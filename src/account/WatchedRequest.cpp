/*
 * Runs one HTTP transfer whose waits each ask live(). The deadline is fixed at construction, so
 * the same deadline covers connecting and reading.
 */
#include "WatchedRequest.h"

namespace ond
{
// Members start in their declaration order, so deadline and stillWanted are set before the
// transfer's callback can call live().
WatchedRequest::WatchedRequest (const juce::URL& url, const juce::URL::InputStreamOptions& options, int deadlineMs,
                                StillWanted wanted, const std::vector<HttpUpload>& uploads)
    : deadline (std::chrono::steady_clock::now() + std::chrono::milliseconds (deadlineMs)),
      stillWanted (std::move (wanted)),
      transfer (url, options, uploads, [this] { return live(); })
{
    hasAnswer = transfer.connect();

    // Status and headers are handed back as createInputStream would, even when no answer came.
    if (auto* status = options.getStatusCode())
        *status = transfer.statusCode();

    if (auto* headers = options.getResponseHeaders())
        *headers = transfer.responseHeaders();
}

bool WatchedRequest::live() const
{
    // A null stillWanted counts as still wanted.
    return ! transfer.wasAbandoned() && std::chrono::steady_clock::now() < deadline
           && (stillWanted == nullptr || stillWanted());
}
} // namespace ond
