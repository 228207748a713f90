#pragma once

#include "plugin/ProcessorLink.h"

#include <juce_events/juce_events.h>

#include <functional>

namespace ond
{
/** Recording's safety checks, every 50 ms on the message thread whether a window is open or
    not: a take the disk refused ends with what was written kept; a take whose host stopped
    calling the plug-in for 250 ms ends as a host stop ends it; a take that reaches the plan's
    longest ends; and a take that has ended marks the project changed once its file is usable.
*/
class TakeWatch : private juce::Timer
{
public:
    /** What the checks tell. Message thread. */
    struct Reports
    {
        std::function<void (const juce::String&)> error;  ///< a take ended by a fault
        std::function<void (const juce::String&)> status; ///< a take ended by the plan
        std::function<void()> stateChanged;               ///< the take's flags changed
        std::function<bool()> takeUsable;                 ///< the current take's file is usable
        std::function<void()> takeFinished;               ///< once per ended take, when usable
    };

    /** Watches the take `link` reaches; `lastProcessMs` is when the host last called the
        plug-in (milliseconds of juce::Time::currentTimeMillis). Checks once started.
    */
    TakeWatch (ProcessorLink& link, std::function<juce::int64()> lastProcessMs, Reports reports);
    ~TakeWatch() override;

    /** Checks every 50 ms from now on. */
    void start() { startTimer (50); }

    /** One round of the checks. */
    void check();

private:
    void timerCallback() override { check(); }
    void endTake (bool stoppedByHost);

    ProcessorLink& link;
    std::function<juce::int64()> lastProcessMs;
    Reports reports;
    bool wasRecording = false, finishPending = false;

    JUCE_DECLARE_NON_COPYABLE (TakeWatch)
};
} // namespace ond
