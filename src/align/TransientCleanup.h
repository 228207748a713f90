#pragma once

#include "RendersInFlight.h"

namespace ond
{
/** What the clean-up of a part's leftover renders may delete and what it keeps. */
struct TransientCleanup
{
    juce::File alignedDir;        ///< the part's "aligned" folder
    juce::File outDir;            ///< the part's "out" folder
    juce::StringArray keep;       ///< full paths that stay whatever their names
    bool stemCacheEmpty = true;   ///< the part has no cached stems: its crops and songs are still needed
    bool songsRecreatable = false; ///< each delivered version has a known crop region that did not fall back

    /** Deletes, in the aligned folder (files only, not recursive), every file outside `keep`
        that matches "crop_*" (only with a stem cache), "drag_*", "* Standard.wav",
        "* High Quality.wav", "aligned_*" or "adjusted_*"; in the out folder the "song_*"
        files outside `keep` when there is a stem cache and the songs can be recreated.
        A file that a render has claimed is never deleted. Message thread.
    */
    void run (RendersInFlight& renders) const;
};
} // namespace ond
