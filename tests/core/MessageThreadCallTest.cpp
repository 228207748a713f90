// Running a piece of work on the message thread for a caller on another thread, as a host's
// save from its own thread does, with a bound on how long the caller waits.

#include "TestEnvironment.h"
#include "core/MessageThreadCall.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
/** Calls from a thread of its own while the message loop runs; returns what the call said. */
bool callFromAnotherThread (std::function<void()> fn, int timeoutMs, std::atomic<bool>& returned)
{
    bool result = false;
    std::thread caller ([&] { result = ond::callOnMessageThreadWithin (fn, timeoutMs); returned = true; });
    ondtest::runMessageLoopUntil ([&] { return returned.load(); }, 10000);
    caller.join();
    return result;
}
} // namespace

TEST (MessageThreadCall, RunsThereAndReturnsOnceItHasRun)
{
    // On the message thread itself: at once.
    bool ran = false;
    EXPECT_TRUE (ond::callOnMessageThreadWithin ([&] { ran = true; }, 0));
    EXPECT_TRUE (ran);

    // From another thread: on the message thread, finished before the call returns.
    std::atomic<bool> onMessageThread { false }, finished { false }, returned { false };
    EXPECT_TRUE (callFromAnotherThread ([&]
    {
        onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
        juce::Thread::sleep (50);
        finished = true;
    }, 5000, returned));
    EXPECT_TRUE (onMessageThread.load());
    EXPECT_TRUE (finished.load());
}

TEST (MessageThreadCall, ABusyMessageThreadGivesUpTheCallWhichThenNeverRuns)
{
    std::atomic<bool> ran { false }, returned { false };
    bool result = true;

    std::thread caller ([&] { result = ond::callOnMessageThreadWithin ([&] { ran = true; }, 100); returned = true; });

    // The message thread is busy with something else until the caller gave up.
    while (! returned.load())
        juce::Thread::sleep (5);

    caller.join();
    ondtest::runMessageLoopUntil ([] { return false; }, 200);
    EXPECT_FALSE (result);
    EXPECT_FALSE (ran.load()) << "a call given up never runs later";
}
