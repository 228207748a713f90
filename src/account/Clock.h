#pragma once

#include <juce_core/juce_core.h>

namespace ond
{
/** The time source of the long account and stem-server waits (up to 30 minutes).

    Production code uses Clock::system(); tests hand in a clock they drive, so a
    30-minute retry loop can be checked without waiting for it. Implementations
    must be safe to call from any thread.
*/
class Clock
{
public:
    virtual ~Clock() = default;

    /** A monotonic time in milliseconds. */
    virtual juce::int64 nowMs() = 0;

    /** Blocks the calling thread for about `ms` milliseconds. */
    virtual void sleepMs (int ms) = 0;

    /** The real clock: the high-resolution millisecond counter and Thread::sleep. */
    static Clock& system();
};
} // namespace ond
