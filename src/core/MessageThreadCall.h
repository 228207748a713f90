#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace ond
{
/** Runs `fn` on the message thread and waits for it: at once when called there, else posted
    and awaited. When the message thread has not started `fn` within `timeoutMs` (it is busy,
    or nothing services it), `fn` never runs and the result is false; once started, it is
    always awaited to its end, so the caller may use what `fn` touches as soon as this returns.
    Any thread.
*/
bool callOnMessageThreadWithin (std::function<void()> fn, int timeoutMs);
} // namespace ond
