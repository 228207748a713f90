/*
 * Appends each diagnostic line of the aligner to one log file in the user cache folder.
 */
#include "AlignLog.h"

#include "core/UserFolders.h"

namespace ond
{
juce::File alignLogFile()
{
    return cacheDir().getChildFile ("align.log");
}

void alog (const juce::String& line)
{
    const auto file = alignLogFile();
    // Creates the folder on first use.
    file.getParentDirectory().createDirectory();

    const auto text = juce::Time::getCurrentTime().toString (false, true, true, false) + "  " + line + "\n";

    // On an existing file the stream writes at its end, so each call appends.
    juce::FileOutputStream out (file);
    if (out.openedOk())
        out.writeText (text, false, false, "\r\n");
}
} // namespace ond
