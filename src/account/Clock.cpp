/*
 * Supplies the real Clock: one function-local static SystemClock, created on first use, answers
 * every Clock::system() call.
 */
#include "Clock.h"

namespace ond
{
namespace
{
class SystemClock final : public Clock
{
public:
    juce::int64 nowMs() override { return (juce::int64) juce::Time::getMillisecondCounterHiRes(); }
    void sleepMs (int ms) override { juce::Thread::sleep (ms); }
};
} // namespace

Clock& Clock::system()
{
    static SystemClock clock;
    return clock;
}
} // namespace ond
