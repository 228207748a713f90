/*
 * Removes a part's leftover renders by file-name pattern. run chooses which patterns apply to
 * which folder from the two flags, and deleteMatching passes every match outside keep to
 * RendersInFlight, which leaves claimed files alone.
 */
#include "TransientCleanup.h"

namespace ond
{
namespace
{
void deleteMatching (const juce::File& dir, const juce::String& pattern, const juce::StringArray& keep,
                     RendersInFlight& renders)
{
    if (! dir.isDirectory())
        return;

    // Lists files only, not subfolders; keep holds full paths, so each match is compared by its
    // full path name.
    for (const auto& f : dir.findChildFiles (juce::File::findFiles, false, pattern))
        if (! keep.contains (f.getFullPathName()))
            renders.deleteUnlessClaimed (f);
}
} // namespace

void TransientCleanup::run (RendersInFlight& renders) const
{
    if (! stemCacheEmpty)
        deleteMatching (alignedDir, "crop_*", keep, renders);

    for (const auto* pattern : { "drag_*", "* Standard.wav", "* High Quality.wav", "aligned_*", "adjusted_*" })
        deleteMatching (alignedDir, pattern, keep, renders);

    if (! stemCacheEmpty && songsRecreatable)
        deleteMatching (outDir, "song_*", keep, renders);
}
} // namespace ond
