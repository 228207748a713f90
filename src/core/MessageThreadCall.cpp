/*
 * Runs a function on the message thread with a bounded wait. The caller and the posted lambda
 * share a PendingCall and race on its state with compare-exchange. Whichever moves it out of
 * waiting first decides whether the function runs or is skipped for good.
 */
#include "core/MessageThreadCall.h"

#include <atomic>
#include <memory>

namespace ond
{
namespace
{
enum class Call { waiting, running, done, abandoned };

struct PendingCall
{
    std::atomic<Call> state { Call::waiting };
    juce::WaitableEvent finished { true };
};
} // namespace

bool callOnMessageThreadWithin (std::function<void()> fn, int timeoutMs)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        fn();
        return true;
    }

    auto* messages = juce::MessageManager::getInstanceWithoutCreating();

    if (messages == nullptr)
        return false;

    // Shared so that the posted lambda can still read the state after the caller has returned.
    auto call = std::make_shared<PendingCall>();

    const auto posted = juce::MessageManager::callAsync ([call, fn = std::move (fn)]
    {
        auto expected = Call::waiting;

        if (! call->state.compare_exchange_strong (expected, Call::running))
            return; // the caller gave up before it started

        fn();
        call->state = Call::done;
        call->finished.signal();
    });

    if (! posted)
        return false;

    if (call->finished.wait (timeoutMs))
        return true;

    // After the timeout, moving the state to abandoned succeeds only if the lambda has not
    // started, and it then never runs.
    auto expected = Call::waiting;

    if (call->state.compare_exchange_strong (expected, Call::abandoned))
        return false;

    call->finished.wait (-1); // it started just now: it ends soon
    return true;
}
} // namespace ond
