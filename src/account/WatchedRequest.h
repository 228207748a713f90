#pragma once

#include "account/HttpTransfer.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <functional>
#include <vector>

namespace ond
{
/** One HTTP request that ends by its deadline, or as soon as its owner no longer wants it,
    whatever the server does.

    The thread that makes and reads it waits on the connection in steps of at most 20 ms
    (HttpTransfer) and checks the deadline and `stillWanted` at each, from before the
    connection until the answer is read: a transfer that is overdue or unwanted ends within
    a step, and every later read returns nothing. Readers check live() between chunks, so an
    abandoned answer is a failed one, never a shorter one.
*/
class WatchedRequest
{
public:
    /** True while the owner still wants the answer; called by the thread that reads. Must
        not block.
    */
    using StillWanted = std::function<bool()>;

    /** Opens `url` as URL::createInputStream does with `options` (its progress callback
        is not used), under the watch; a posted form with `uploads` goes as
        multipart/form-data. Blocks until the answer's first bytes arrive, the connection
        fails or the watch ends it. Worker threads only.
    */
    WatchedRequest (const juce::URL& url, const juce::URL::InputStreamOptions& options, int deadlineMs,
                    StillWanted stillWanted = {}, const std::vector<HttpUpload>& uploads = {});

    /** Whether an answer came: its first bytes arrived before the connection failed or the
        watch ended it. The thread that made it.
    */
    bool answered() const noexcept { return hasAnswer; }

    /** The answer's body, or null when no answer came. The thread that made it. */
    juce::InputStream* body() noexcept { return hasAnswer ? &transfer : nullptr; }

    /** False once the deadline has passed, the owner stopped wanting the answer or the
        watch ended the transfer. Any thread.
    */
    bool live() const;

private:
    const std::chrono::steady_clock::time_point deadline;
    const StillWanted stillWanted;
    HttpTransfer transfer;
    bool hasAnswer = false;

    JUCE_DECLARE_NON_COPYABLE (WatchedRequest)
};
} // namespace ond
