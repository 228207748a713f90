#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

namespace ond
{
/** Runs `call` on the message thread unless `alive` has been cleared by then, so a call
    posted by a worker never reaches an owner that has gone away. Any thread.
*/
inline void callAsyncWhileAlive (std::shared_ptr<std::atomic<bool>> alive, std::function<void()> call)
{
    juce::MessageManager::callAsync ([alive = std::move (alive), call = std::move (call)]
    {
        if (alive->load())
            call();
    });
}
} // namespace ond
