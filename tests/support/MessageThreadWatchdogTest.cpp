/*
 * Tests MessageThreadWatchdog by creating real stalls on the JUCE message thread with a busy-wait
 * and checking what the watchdog records. The tests cover the longest stall with its place label
 * and sampled stack, the worst stall for each place, ping counts and the median, exclusion of time
 * inside a NotCounted scope, and destruction while a ping is still queued. Each test pumps the
 * loop briefly before setting a place.
 */
#include "MessageThreadWatchdog.h"
#include "TestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

// Outside any namespace and never inlined, so that its name shows in a sampled stack.
__attribute__ ((noinline, noclone)) void watchdogTestBusyWaitFor (double ms)
{
    // Spins instead of sleeping so the thread stays busy and this function is on its stack when
    // sampled.
    const auto end = juce::Time::getMillisecondCounterHiRes() + ms;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        ;
}

namespace
{
void pumpMessages (int ms)
{
    // The predicate is never true, so the loop runs for the full ms.
    ondtest::runMessageLoopUntil ([] { return false; }, ms);
}
} // namespace

TEST (MessageThreadWatchdog, MeasuresABusyMessageUnderItsPlaceWithItsStack)
{
    ondtest::MessageThreadWatchdog watchdog;
    pumpMessages (30);

    watchdog.setPlace ("busy message");
    bool ran = false;
    juce::MessageManager::callAsync ([&ran] { watchdogTestBusyWaitFor (80); ran = true; });
    // Waits until the posted message has actually run its 80 ms stall.
    ASSERT_TRUE (ondtest::runMessageLoopUntil ([&ran] { return ran; }));

    watchdog.setPlace ("after");
    pumpMessages (30);

    const auto longest = watchdog.longest();
    // Bounds around the 80 ms stall allow for scheduling jitter.
    EXPECT_GE (longest.ms, 70.0);
    EXPECT_LT (longest.ms, 150.0);
    EXPECT_EQ (longest.place, "busy message");
    EXPECT_THAT (longest.stack.toStdString(), testing::HasSubstr ("watchdogTestBusyWaitFor"));

    const auto byPlace = watchdog.worstByPlace();
    // Three places: the unlabelled start, "busy message" and "after".
    ASSERT_EQ (byPlace.size(), 3u) << watchdog.report(); // the time before the first place too
    EXPECT_EQ (byPlace[0].place, "busy message");
    EXPECT_LT (byPlace[1].ms, longest.ms);

    const auto report = watchdog.report().toStdString();
    EXPECT_THAT (report, testing::HasSubstr ("busy message"));
    EXPECT_THAT (report, testing::HasSubstr ("watchdogTestBusyWaitFor")) << "the stack of the longest stall";
}

TEST (MessageThreadWatchdog, AnIdleMessageLoopAnswersAtOnce)
{
    ondtest::MessageThreadWatchdog watchdog;
    pumpMessages (300);

    EXPECT_LT (watchdog.longest().ms, 20.0) << watchdog.report();
    EXPECT_GT (watchdog.pings(), 50) << "one ping every 1-2 ms";
    EXPECT_LT (watchdog.medianMs(), 5.0);
}

TEST (MessageThreadWatchdog, CountsTheTestsOwnWorkOnTheMessageThreadUnlessTold)
{
    ondtest::MessageThreadWatchdog watchdog;
    pumpMessages (30);

    watchdog.setPlace ("counted");
    // Busy-waits directly on the test's own thread rather than inside a posted message, and this
    // still counts as a stall.
    watchdogTestBusyWaitFor (80);
    pumpMessages (20);

    watchdog.setPlace ("not counted");
    {
        // The scope covers only the busy-wait, so the stall under "not counted" must stay short.
        const ondtest::MessageThreadWatchdog::NotCounted testOnly (watchdog);
        watchdogTestBusyWaitFor (80);
    }
    pumpMessages (20);

    const auto byPlace = watchdog.worstByPlace();
    ASSERT_FALSE (byPlace.empty());
    EXPECT_EQ (byPlace[0].place, "counted");
    EXPECT_GE (byPlace[0].ms, 70.0);

    for (const auto& stall : byPlace)
    {
        if (stall.place == "not counted")
        {
            EXPECT_LT (stall.ms, 20.0) << watchdog.report();
        }
    }
}

TEST (MessageThreadWatchdog, GoesAwayWhileAPingWaitsInTheQueue)
{
    {
        ondtest::MessageThreadWatchdog watchdog;
        pumpMessages (10);
        watchdogTestBusyWaitFor (30); // a ping is posted and not yet answered; the stack is being sampled
    }

    pumpMessages (20); // the ping runs after its watchdog is gone
    // The test passes if destruction and the late ping do not crash.
    SUCCEED();
}
