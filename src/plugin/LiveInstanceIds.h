#pragma once

#include <juce_core/juce_core.h>

namespace ond
{
/** The instance identifiers held by the live processors of this process.

    Two instances must never share an instance folder: a duplicated track, a pasted
    plug-in or a second copy of a project restores the identifier of an instance that is
    still alive, and each would then delete and overwrite the other's files. Any thread.
*/
class LiveInstanceIds
{
public:
    /** Gives `owner` the identifier `wanted`, or a fresh one when another owner holds
        `wanted`, and returns what it got. Whatever `owner` held before is given up.
    */
    static juce::String claim (const void* owner, const juce::String& wanted);

    /** Gives up what `owner` holds. */
    static void release (const void* owner);
};
} // namespace ond
