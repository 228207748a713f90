#pragma once

#include "StallLog.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace ondtest
{
/** Measures how long the message thread goes without dispatching messages, and where, for
    tests and benchmarks that drive the plug-in's window.

    A watcher thread posts one ping at a time to the message thread and measures the delay
    from posting to running; with no ping outstanding it posts the next after 1-2 ms. That
    delay is a stall: messages being dispatched, timers, and code the test runs on the
    message thread between turns of the message loop (a button's triggerClick, ...) all
    count. Pings are answered only while the message loop runs (runMessageLoopUntil).

    When a stall reaches `sampleAfterMs`, the watcher takes the message thread's call stack
    once (StackSampler); the stack of each place's longest stall is kept and named when the
    results are read. The sampling signal can cut short a system call the message thread is
    blocked in (EINTR), so a stall longer than the threshold may change how it ends.

    Usage, all on the message thread:

        ondtest::MessageThreadWatchdog watchdog;
        watchdog.setPlace ("Play for Me clicked");
        playForMe.triggerClick();
        watchdog.setPlace ("generation");
        ondtest::runMessageLoopUntil ([&] { return generated(); }, 20000);
        {
            const ondtest::MessageThreadWatchdog::NotCounted testOnly (watchdog);
            writeSnapshot (editor);                      // the test's work, not the product's
        }
        std::cout << watchdog.report();
        EXPECT_LT (watchdog.longest().ms, 50.0) << watchdog.longest().stack;
*/
class MessageThreadWatchdog
{
    struct State;

public:
    /** Call on the message thread: starts watching it. */
    explicit MessageThreadWatchdog (double sampleAfterMs = 20.0);

    /** Call on the message thread: stops the watcher. A ping still queued finds nothing to
        touch when it runs.
    */
    ~MessageThreadWatchdog();

    /** Message thread: names what the test does from now on (initially "(no place set)").
        A stall under way is closed under the old place and the time from here on is a new
        stall under the new one: a stall never spans two places, so the work that follows a
        setPlace is measured under it even when a ping was posted just before.
    */
    void setPlace (const juce::String& place);

    /** While one lives, the message thread's time is not counted: for the test's own work on
        it (writing snapshot pictures, reading files to compare). Message thread; may nest.
    */
    class NotCounted
    {
    public:
        explicit NotCounted (const MessageThreadWatchdog& watchdog);
        ~NotCounted();

        NotCounted (const NotCounted&) = delete;
        NotCounted& operator= (const NotCounted&) = delete;

    private:
        State& state;
    };

    /** The longest stall so far, a stall under way included; its `stack` is named if it
        reached the sampling threshold. Any thread; the reading itself is not counted.
    */
    Stall longest() const;

    /** The longest stall of each place, longest first, with named stacks. Any thread. */
    std::vector<Stall> worstByPlace() const;

    /** The number of delays measured, and their median. Any thread. */
    int pings() const;
    double medianMs() const;

    /** A small table of the worst stall by place, then the stacks of those that were sampled. */
    juce::String report() const;

    MessageThreadWatchdog (const MessageThreadWatchdog&) = delete;
    MessageThreadWatchdog& operator= (const MessageThreadWatchdog&) = delete;

private:
    std::shared_ptr<State> state;
    std::thread watcher;

    std::optional<NotCounted> whileReading() const;
    StallLog results() const;
};
} // namespace ondtest
