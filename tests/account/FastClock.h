#pragma once

#include "account/Clock.h"

namespace ondtest
{
/** A clock that runs `speed` times faster than real time: a 2 s poll sleeps 100 ms at the
    default speed, so a test against the real local service waits through a job's polls
    quickly while the service's own jobs still take their real time.
*/
class FastClock final : public ond::Clock
{
public:
    explicit FastClock (double timesFaster = 20.0) : speed (timesFaster) {}

    juce::int64 nowMs() override { return (juce::int64) (juce::Time::getMillisecondCounterHiRes() * speed); }
    void sleepMs (int ms) override { juce::Thread::sleep (juce::jmax (1, (int) (ms / speed))); }

private:
    const double speed;
};
} // namespace ondtest
