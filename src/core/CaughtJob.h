#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace ond
{
/** What the exception being handled says, for the status line ("out of memory" for
    std::bad_alloc). Only inside a catch block; any thread.
*/
juce::String describeCurrentException();

/** Runs `body`; returns an empty text, or the description of what it threw (std::bad_alloc
    included). A job body runs through this so that no exception ends the host. Any thread.
*/
juce::String runCaught (const std::function<void()>& body);

/** Queues `body` on `pool`; when it throws, `failed` gets the description, on the pool's thread. Any thread. */
void addCaughtJob (juce::ThreadPool& pool, std::function<void()> body, std::function<void (const juce::String&)> failed);
} // namespace ond
