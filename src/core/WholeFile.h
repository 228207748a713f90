#pragma once

#include <juce_core/juce_core.h>

namespace ond
{
/** Replaces `target` with `size` bytes from `data`, or leaves it as it was.

    The bytes go to a hidden temporary file beside `target`, which is flushed, checked for
    write errors and for its final size, and only then renamed over `target`: a full disk,
    a failed write or a crash never leaves a truncated file in its place, and readers see
    either the old file or the whole new one. Creates the parent folder. Any thread.
*/
bool replaceFileWith (const juce::File& target, const void* data, size_t size);

/** Replaces `target` with `text` in UTF-8, its line ends written as "\r\n" (as
    juce::File::replaceWithText writes them), the same way as replaceFileWith. Any thread.
*/
bool replaceFileWithText (const juce::File& target, const juce::String& text);
} // namespace ond
