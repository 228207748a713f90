/*
 * Turns exceptions into text so that no job lets one escape: describeCurrentException rethrows the
 * one in flight to classify it, and addCaughtJob runs both the body and its failure callback
 * through runCaught on the pool's thread.
 */
#include "CaughtJob.h"

#include <cstring>
#include <new>
#include <stdexcept>

namespace ond
{
juce::String describeCurrentException()
{
    try
    {
        throw;
    }
    catch (const std::bad_alloc&)
    {
        return "out of memory";
    }
    catch (const std::exception& e)
    {
        const auto* text = e.what();
        // Looks at most 300 bytes ahead; only non-empty, valid UTF-8 is used, otherwise the
        // generic wording below is returned.
        const auto length = text != nullptr ? (int) strnlen (text, 300) : 0;

        if (length > 0 && juce::CharPointer_UTF8::isValidString (text, length))
            return juce::String::fromUTF8 (text, length);
    }
    catch (...)
    {
    }

    return "an unexpected error";
}

juce::String runCaught (const std::function<void()>& body)
{
    try
    {
        if (body)
            body();

        return {};
    }
    catch (...)
    {
        return describeCurrentException();
    }
}

void addCaughtJob (juce::ThreadPool& pool, std::function<void()> body, std::function<void (const juce::String&)> failed)
{
    pool.addJob ([body = std::move (body), failed = std::move (failed)]
    {
        const auto failure = runCaught (body);

        if (failure.isNotEmpty() && failed)
            runCaught ([&] { failed (failure); });
    });
}
} // namespace ond
