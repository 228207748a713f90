#include "WatchedRequest.h"

namespace ond
{
namespace
{
constexpr auto kWatchStep = std::chrono::milliseconds (20);

bool usesPost (const juce::URL::InputStreamOptions& options)
{
    return options.getParameterHandling() == juce::URL::ParameterHandling::inPostData;
}
} // namespace

WatchedRequest::WatchedRequest (const juce::URL& url, const juce::URL::InputStreamOptions& options, int deadlineMs,
                                StillWanted wanted)
    : deadline (std::chrono::steady_clock::now() + std::chrono::milliseconds (deadlineMs)),
      stillWanted (std::move (wanted)),
      stream (url, usesPost (options))
{
    if (options.getExtraHeaders().isNotEmpty())
        stream.withExtraHeaders (options.getExtraHeaders());

    if (options.getConnectionTimeoutMs() != 0)
        stream.withConnectionTimeout (options.getConnectionTimeoutMs());

    if (options.getHttpRequestCmd().isNotEmpty())
        stream.withCustomRequestCommand (options.getHttpRequestCmd());

    stream.withNumRedirectsToFollow (options.getNumRedirectsToFollow());

    // Watched from before the connection: a server that accepts and never answers is
    // abandoned like one that answers too slowly.
    watcher = std::thread ([this] { watch(); });

    const auto connected = stream.connect (nullptr);

    if (auto* status = options.getStatusCode())
        *status = stream.getStatusCode();

    if (auto* headers = options.getResponseHeaders())
        *headers = stream.getResponseHeaders();

    hasAnswer = connected && ! stream.isError() && ! aborted;
}

WatchedRequest::~WatchedRequest()
{
    {
        const std::lock_guard<std::mutex> l (lock);
        finished = true;
    }

    wake.notify_all();
    watcher.join();
}

bool WatchedRequest::live() const
{
    return ! aborted && std::chrono::steady_clock::now() < deadline && (stillWanted == nullptr || stillWanted());
}

void WatchedRequest::watch()
{
    {
        std::unique_lock<std::mutex> l (lock);

        while (! finished && live())
            wake.wait_for (l, kWatchStep);

        if (finished)
            return;

        aborted = true;
    }

    stream.cancel();
}
} // namespace ond
