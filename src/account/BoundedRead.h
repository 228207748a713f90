#pragma once

#include "account/WatchedRequest.h"

#include <juce_core/juce_core.h>

namespace ond
{
/** Largest JSON or HTML answer the plug-in reads from a service (1 MiB). */
constexpr juce::int64 kMaxAnswerBytes = 1 << 20;

/** Reads `in` to its end into `data`, but never more than `maxBytes`. Returns false, with
    `data` empty, when the answer is larger than that or shorter than the length the stream
    announced (a connection cut off mid-answer). Blocking; any thread.
*/
bool readBytesBounded (juce::InputStream& in, juce::MemoryBlock& data, juce::int64 maxBytes = kMaxAnswerBytes);

/** Reads `in` to its end as UTF-8 text into `text`, but never more than `maxBytes`.
    Returns false, with `text` empty, when the answer is larger than that, so a huge
    or endless answer fails instead of filling the memory. Blocking; any thread.
*/
bool readTextBounded (juce::InputStream& in, juce::String& text, juce::int64 maxBytes = kMaxAnswerBytes);

/** Reads the body of `request` like the stream versions above, and fails as well when the
    request stops being live (its deadline passed or its owner gave up) before the answer's
    end, or when no answer came. Checked between chunks; a blocked read is woken by the
    request's watch. Blocking; the thread that made the request.
*/
bool readBytesBounded (WatchedRequest& request, juce::MemoryBlock& data, juce::int64 maxBytes = kMaxAnswerBytes);
bool readTextBounded (WatchedRequest& request, juce::String& text, juce::int64 maxBytes = kMaxAnswerBytes);
} // namespace ond
