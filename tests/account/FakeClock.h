#pragma once

#include "account/Clock.h"

#include <atomic>
#include <functional>

namespace ondtest
{
/** A clock the test drives: sleeping advances its time at once instead of waiting. */
class FakeClock final : public ond::Clock
{
public:
    juce::int64 nowMs() override { return now.load(); }

    void sleepMs (int ms) override
    {
        now += ms;
        ++sleeps;

        if (onSleep)
            onSleep (sleeps.load());

        juce::Thread::yield();
    }

    std::atomic<juce::int64> now { 1000000 };
    std::atomic<int> sleeps { 0 };
    std::function<void (int sleepsSoFar)> onSleep;   ///< runs on the sleeping thread
};
} // namespace ondtest
