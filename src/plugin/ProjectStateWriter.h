#pragma once

#include "UiSession.h"

#include <vector>

namespace ond
{
/** The most a saved state holds when it embeds more than the takes: hosts keep the state
    in memory and in their undo history, and JUCE's VST3 wrapper writes its length in 32 bits.
*/
constexpr juce::int64 kStateBudgetBytes = (juce::int64) 1 << 30;

/** Writes the saved project state: the tag "OND1", the "OndalureState" XML document and
    the bytes of the part files that cannot be recreated, found inside `dir`, the instance
    folder: every take, then each part's loaded stem and alignment source, then the
    alignment cache's sources, then the stem cache, the latter as long as the state stays
    within `budgetBytes` (the takes always go in). A file left out stays named by its path
    and on this machine; a project moved elsewhere lacks it.

    `dest` is replaced and sized once for the whole blob; files are read straight into it.
    A file that cannot be read is stored with length 0. Returns how many files were left
    out. Message thread (state save).
*/
int writeProjectState (juce::MemoryBlock& dest, const juce::String& instanceId, int currentPartIdx,
                       const std::vector<UiSession>& parts, const juce::File& dir,
                       juce::int64 budgetBytes = kStateBudgetBytes);
} // namespace ond
