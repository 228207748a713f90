/*
 * Reduces server-supplied text to a single file-name component, and checks that a file lies
 * directly in a folder before downloads use it.
 */
#include "SafeFileName.h"

namespace ond
{
juce::String safeFileName (const juce::String& serverName)
{
    juce::String printable;

    // Characters below 32 and DEL are dropped before slashes become underscores. For example,
    // "a/../b" gives "a_.._b".
    for (auto p = serverName.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p >= 32 && *p != 127)
            printable += *p;

    auto name = juce::File::createLegalFileName (printable.replaceCharacters ("/\\", "__")).trim();

    // Leading dots would make "..", "." or a hidden file.
    while (name.startsWithChar ('.'))
        name = name.substring (1);

    return name.isEmpty() ? juce::String ("file") : name;
}

juce::File safeChildFile (const juce::File& folder, const juce::String& serverName)
{
    return folder.getChildFile (safeFileName (serverName));
}

bool liesInside (const juce::File& file, const juce::File& folder)
{
    // Comparing the parent rules out deeper descendants that isAChildOf alone accepts, and an
    // empty File never counts.
    return file != juce::File() && file.getParentDirectory() == folder && file.isAChildOf (folder);
}
} // namespace ond
