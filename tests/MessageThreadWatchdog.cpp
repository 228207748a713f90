/*
 * Measures how long the message thread stalls: a watcher thread posts one ping at a time through
 * callAsync and times how long it takes to run. All mutable data lives in one State guarded by one
 * mutex. The watchdog, the watcher thread and each queued ping lambda share ownership of it, so a
 * ping that runs after destruction sees `stopping` and returns. A stall runs from beginStall until
 * its ping answers or setPlace closes it, minus time inside NotCounted scopes, and each closed
 * stall goes into a StallLog. Readers copy the log under the lock and add the stall under way.
 */
#include "MessageThreadWatchdog.h"

#include "StackDescription.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace ondtest
{
namespace
{
using Clock = std::chrono::steady_clock;

double msBetween (Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli> (to - from).count();
}

/** The time spent inside NotCounted scopes, as a running total. */
class ExcludedTime
{
public:
    void pause (Clock::time_point now)
    {
        // Only the outermost pause records its start: pausing at 0 and 5 ms, then resuming at 8
        // and 10 ms, adds 10 ms, not 13.
        if (depth++ == 0)
            since = now;
    }

    void resume (Clock::time_point now)
    {
        if (--depth == 0)
            totalMs += msBetween (since, now);
    }

    bool paused() const { return depth > 0; }

    // Includes an open pause up to `now`, so a stall read during a NotCounted scope already leaves
    // out the part so far.
    double totalUntil (Clock::time_point now) const { return totalMs + (paused() ? msBetween (since, now) : 0.0); }

private:
    int depth = 0;
    Clock::time_point since;
    double totalMs = 0;
};

Stall named (Stall stall)
{
    stall.stack = describeStack (stall.frames);
    return stall;
}
} // namespace

/** Shared by the watchdog, its watcher thread and the pings in the message queue, so that
    a ping outliving the watchdog still has something to look at.
*/
struct MessageThreadWatchdog::State
{
    std::mutex mutex;
    bool stopping = false;
    juce::String place { "(no place set)" };
    ExcludedTime excluded;
    StallLog log;

    // The stall being measured: from the outstanding ping's posting, or from the last
    // setPlace since.
    bool pingOutstanding = false;
    int pingId = 0;
    int stallId = 0;
    Clock::time_point stallStart, nextPing;
    double excludedAtStart = 0;
    StackFrames frames;
    bool sampled = false;

    void beginStall (Clock::time_point now)
    {
        ++stallId;
        stallStart = now;
        // A snapshot, so stallMs subtracts only exclusions made after this point: 100 ms elapsed
        // while the excluded total went from 30 to 45 gives 85 ms.
        excludedAtStart = excluded.totalUntil (now);
        frames.clear();
        sampled = false;
    }

    double stallMs (Clock::time_point now) const
    {
        return msBetween (stallStart, now) - (excluded.totalUntil (now) - excludedAtStart);
    }

    Stall stallSoFar (Clock::time_point now) const { return { stallMs (now), place, frames, {} }; }

    /** Message thread: the ping `id` ran. */
    void answer (int id)
    {
        const std::lock_guard<std::mutex> lock (mutex);

        // Only the latest posted ping closes a stall, and nothing is recorded once stopping is
        // set.
        if (stopping || ! pingOutstanding || id != pingId)
            return;

        const auto now = Clock::now();
        log.add (stallSoFar (now));
        pingOutstanding = false;
        // The watcher wakes about every 500 µs, so the next ping goes out roughly 1 ms after this
        // answer.
        nextPing = now + std::chrono::milliseconds (1);
    }

    /** Watcher thread, under the lock. */
    void postPing (const std::shared_ptr<State>& self, Clock::time_point now)
    {
        pingOutstanding = true;
        // The stall is timed from before callAsync, so the wait in the queue counts.
        beginStall (now);

        // The lambda holds its own shared pointer, keeping State alive until it runs; its id is
        // taken after the increment, so it matches pingId.
        if (! juce::MessageManager::callAsync ([self, id = ++pingId] { self->answer (id); }))
        {
            pingOutstanding = false;
            // If the queue refuses the ping, no stall is recorded and the next try comes 10 ms
            // later.
            nextPing = now + std::chrono::milliseconds (10);
        }
    }

    /** The watcher thread's loop: posts the pings and samples the stack of a long stall. */
    static void watch (const std::shared_ptr<State>& self, StackSampler sampler, double sampleAfterMs)
    {
        std::unique_lock<std::mutex> lock (self->mutex);

        while (! self->stopping)
        {
            const auto now = Clock::now();

            // No ping is posted while a NotCounted scope is open, so excluded work starts no
            // stall.
            if (! self->pingOutstanding && ! self->excluded.paused() && now >= self->nextPing)
            {
                self->postPing (self, now);
            }
            else if (self->pingOutstanding && ! self->sampled && ! self->excluded.paused()
                     && self->stallMs (now) >= sampleAfterMs)
            {
                // Set before unlocking, so each stall is sampled at most once.
                self->sampled = true;
                const auto stall = self->stallId;

                // sample() can wait up to 200 ms; releasing the lock keeps answer, setPlace and
                // NotCounted from waiting on it meanwhile.
                lock.unlock();
                auto frames = sampler.sample();
                lock.lock();

                // If the stall ended, or setPlace began a new one while sampling, the frames are
                // dropped.
                if (self->pingOutstanding && self->stallId == stall)
                    self->frames = std::move (frames);
            }

            // Sleeping without the lock lets the message thread answer meanwhile.
            lock.unlock();
            std::this_thread::sleep_for (std::chrono::microseconds (500));
            lock.lock();
        }
    }
};

MessageThreadWatchdog::MessageThreadWatchdog (double sampleAfterMs)
    : state (std::make_shared<State>())
{
    // The StackSampler is built here, on the calling thread, so it samples the message thread.
    JUCE_ASSERT_MESSAGE_THREAD
    watcher = std::thread (State::watch, state, StackSampler(), sampleAfterMs);
}

MessageThreadWatchdog::~MessageThreadWatchdog()
{
    {
        const std::lock_guard<std::mutex> lock (state->mutex);
        // Under the lock, this ends the watcher loop at its next check and makes any queued ping
        // return without touching the log.
        state->stopping = true;
    }

    watcher.join();
}

void MessageThreadWatchdog::setPlace (const juce::String& place)
{
    const std::lock_guard<std::mutex> lock (state->mutex);

    // beginStall also clears frames sampled for the old place; with no ping outstanding there is
    // no open stall to close.
    if (state->pingOutstanding)
    {
        const auto now = Clock::now();
        state->log.add (state->stallSoFar (now));
        state->beginStall (now);
    }

    state->place = place;
}

// Holds a reference into the watchdog's State, so the watchdog must outlive this scope.
MessageThreadWatchdog::NotCounted::NotCounted (const MessageThreadWatchdog& watchdog) : state (*watchdog.state)
{
    const std::lock_guard<std::mutex> lock (state.mutex);
    state.excluded.pause (Clock::now());
}

MessageThreadWatchdog::NotCounted::~NotCounted()
{
    const std::lock_guard<std::mutex> lock (state.mutex);
    state.excluded.resume (Clock::now());
}

std::optional<MessageThreadWatchdog::NotCounted> MessageThreadWatchdog::whileReading() const
{
    // Naming the stacks runs addr2line: the watchdog's own work, not the product's.
    if (juce::MessageManager::existsAndIsCurrentThread())
        return std::optional<NotCounted> (std::in_place, *this);

    // Off the message thread the reading cannot delay it, so there is nothing to exclude.
    return {};
}

StallLog MessageThreadWatchdog::results() const
{
    const std::lock_guard<std::mutex> lock (state->mutex);
    // A copy, so the stall under way is reported without being closed.
    auto log = state->log;

    if (state->pingOutstanding)
        log.add (state->stallSoFar (Clock::now()));

    return log;
}

Stall MessageThreadWatchdog::longest() const
{
    const auto reading = whileReading();
    // Naming works on a copy; the stacks stored in the log stay unnamed.
    return named (results().longest());
}

std::vector<Stall> MessageThreadWatchdog::worstByPlace() const
{
    const auto reading = whileReading();
    auto all = results().worstByPlace();

    for (auto& stall : all)
        stall = named (std::move (stall));

    return all;
}

int MessageThreadWatchdog::pings() const
{
    // Includes the stall under way, which results() adds.
    return results().count();
}

double MessageThreadWatchdog::medianMs() const
{
    return results().medianMs();
}

juce::String MessageThreadWatchdog::report() const
{
    const auto reading = whileReading();
    const auto log = results();
    juce::String text;
    text << "Message thread: " << log.count() << " pings, median " << juce::String (log.medianMs(), 2) << " ms\n"
         << "  longest ms  place\n";

    // One entry per place, longest first; stacks are printed afterwards, only for stalls that were
    // sampled.
    const auto all = log.worstByPlace();

    for (const auto& stall : all)
        text << juce::String (stall.ms, 1).paddedLeft (' ', 11) << "  " << stall.place << "\n";

    for (const auto& stall : all)
        if (! stall.frames.empty())
            text << "Stack in the longest stall of \"" << stall.place << "\" (" << juce::String (stall.ms, 1) << " ms):\n    "
                 << describeStack (stall.frames).replace ("\n", "\n    ") << "\n";

    return text;
}
} // namespace ondtest
