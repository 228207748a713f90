#pragma once

#include "UiSession.h"

#include <vector>

namespace ond
{
/** Writes the saved project state: the tag "OND1", the "OndalureState" XML document and
    the bytes of the part files that cannot be recreated (recordings, loaded stems,
    alignment sources, cached stems and sources) found inside `dir`, the instance folder.

    `dest` is replaced and sized once for the whole blob; files are read straight into it.
    A file that cannot be read is stored with length 0. Message thread (state save).
*/
void writeProjectState (juce::MemoryBlock& dest, const juce::String& instanceId, int currentPartIdx,
                        const std::vector<UiSession>& parts, const juce::File& dir);
} // namespace ond
