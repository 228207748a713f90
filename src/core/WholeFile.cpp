/*
 * Writes a whole file through a hidden temporary beside the target. replaceFileWithText encodes
 * its text to UTF-8 in memory and then takes the same path.
 */
#include "WholeFile.h"

namespace ond
{
namespace
{
constexpr int writeBufferBytes = 1 << 16;
}

bool replaceFileWith (const juce::File& target, const void* data, size_t size)
{
    if (! target.getParentDirectory().createDirectory().wasOk())
        return false;

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        // The inner scope closes the stream before the size check and the rename.
        juce::FileOutputStream out (temporary.getFile(), writeBufferBytes);

        // Returning early leaves the target untouched, and the TemporaryFile's destructor deletes
        // the partial file.
        if (! out.openedOk() || ! out.write (data, size))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    // A disk that accepted fewer bytes than it was given without saying so is found here.
    return temporary.getFile().getSize() == (juce::int64) size
           && temporary.overwriteTargetFileWithTemporary();
}

bool replaceFileWithText (const juce::File& target, const juce::String& text)
{
    juce::MemoryOutputStream bytes;
    bytes.writeText (text, false, false, "\r\n");
    return replaceFileWith (target, bytes.getData(), bytes.getDataSize());
}
} // namespace ond
