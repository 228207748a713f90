#pragma once

#include <juce_core/juce_core.h>

namespace ond
{
/** The key a part's stem goes by in its stem cache and its alignment cache: the version slot,
    "|", "L" for a locally separated stem or "S" for a Max-quality one, "|", the stem's name;
    for example 0|L|Drums. Any thread.
*/
inline juce::String stemKeyPrefix (int version, bool local)
{
    return juce::String (version) + "|" + (local ? "L" : "S") + "|";
}

inline juce::String stemKey (int version, const juce::String& stemName, bool local)
{
    return stemKeyPrefix (version, local) + stemName;
}
} // namespace ond
