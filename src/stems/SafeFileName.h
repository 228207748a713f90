#pragma once

#include <juce_core/juce_core.h>

namespace ond
{
/** A name that arrived from a server (a stem name, job id, file name or clip id) reduced
    to one plain file-name component: no folder separators, no "." or ".." and no
    characters that are illegal in file names. Never empty ("file" when nothing is left).
    Any thread.
*/
juce::String safeFileName (const juce::String& serverName);

/** `folder`'s child named after a server-supplied name through safeFileName, so the
    result always lies directly inside `folder`. Any thread.
*/
juce::File safeChildFile (const juce::File& folder, const juce::String& serverName);
/** True when `file` lies directly inside `folder`: only then may a download be written,
    reused, deleted or moved there. Any thread.
*/
bool liesInside (const juce::File& file, const juce::File& folder);
} // namespace ond
