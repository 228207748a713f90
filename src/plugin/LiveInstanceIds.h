#pragma once

#include <juce_core/juce_core.h>

namespace ond
{
/** The instance identifiers held by live processors, in this process and in others.

    Two instances must never share an instance folder: a duplicated track, a pasted
    plug-in, a second copy of a project, or the same project open in two DAWs (or in a
    sandboxed or bridged plug-in process) restores the identifier of an instance that is
    still alive, and each would then delete and overwrite the other's files. An identifier
    is held by an advisory lock (flock) on its instance folder, kept while the instance
    lives, besides the registry of this process. Any thread.
*/
class LiveInstanceIds
{
public:
    /** Gives `owner` the identifier `wanted`, or a fresh one when another owner, here or in
        another process, holds `wanted`, and returns what it got. The identifier's folder in
        `instancesFolder` is created and locked. Whatever `owner` held before is given up.
    */
    static juce::String claim (const void* owner, const juce::String& wanted, const juce::File& instancesFolder);

    /** Gives up what `owner` holds. */
    static void release (const void* owner);
};
} // namespace ond
