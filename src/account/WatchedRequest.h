#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace ond
{
/** One HTTP request that ends by its deadline, or as soon as its owner no longer wants it,
    whatever the server does.

    A watcher thread checks the deadline and `stillWanted` every 20 ms, from before the
    connection until this object is destroyed, and aborts the transfer when either says so
    (WebInputStream::cancel): a connect or read blocked in curl then returns at curl's next
    wake-up (at once when the server sends anything, else within about a second), and every
    later read returns nothing. Readers check live() between chunks, so an aborted answer is
    a failed one, never a shorter one.
*/
class WatchedRequest
{
public:
    /** True while the owner still wants the answer; called on the watcher thread and by
        readers. Must not block.
    */
    using StillWanted = std::function<bool()>;

    /** Opens `url` as URL::createInputStream does with `options` (its progress callback
        is not used), under the watch. Blocks until the answer's first bytes arrive, the
        connection fails or the watch aborts it. Worker threads only.
    */
    WatchedRequest (const juce::URL& url, const juce::URL::InputStreamOptions& options, int deadlineMs,
                    StillWanted stillWanted = {});

    /** Ends the watch, then the transfer. The thread that made it. */
    ~WatchedRequest();

    /** Whether an answer came: its first bytes arrived before the connection failed or the
        watch aborted it. The thread that made it.
    */
    bool answered() const noexcept { return hasAnswer; }

    /** The answer's body, or null when no answer came. The thread that made it. */
    juce::InputStream* body() noexcept { return hasAnswer ? &stream : nullptr; }

    /** False once the deadline has passed, the owner stopped wanting the answer or the
        watch aborted the transfer. Any thread.
    */
    bool live() const;

private:
    void watch();

    const std::chrono::steady_clock::time_point deadline;
    const StillWanted stillWanted;
    juce::WebInputStream stream;
    bool hasAnswer = false;
    std::atomic<bool> aborted { false };

    std::mutex lock;
    std::condition_variable wake;
    bool finished = false; ///< under lock: the owner is done, the watch ends
    std::thread watcher;

    JUCE_DECLARE_NON_COPYABLE (WatchedRequest)
};
} // namespace ond
