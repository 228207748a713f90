/*
 * Compares a part record's aligned stem and its Shift / Stretch render against the source region,
 * and writes the missing ones while holding a process-wide lock. The stem is made by trimming the
 * source; the render is made by StemRender. alignedStemsMissing applies the same tests without the
 * lock and writes nothing.
 */
#include "AlignedStemFiles.h"

#include "InstanceFiles.h"
#include "align/StemRender.h"

namespace ond
{
namespace
{
bool hasRegion (const UiSession& part)
{
    // A region of 0.1 s or less counts as none.
    return isUsableFile (part.alignSource) && part.alignLenSec > 0.1;
}

bool isAdjusted (const UiSession& part)
{
    return part.offsetMs != 0.0 || part.stretch != 1.0;
}

bool missing (const juce::File& f)
{
    // An empty path means the record names no file, so only a named file that is not usable counts
    // as missing.
    return f != juce::File() && ! isUsableFile (f);
}

bool needsAdjusted (const UiSession& part)
{
    // A render that shares the stem's name is left to the stem step, and a part with no shift and
    // no stretch gets no render.
    return missing (part.alignAdjustedFile) && part.alignAdjustedFile != part.alignedStemFile && isAdjusted (part);
}

juce::CriticalSection& recreationLock()
{
    // A function-local static: made on first use and shared by every call in the process.
    static juce::CriticalSection lock;
    return lock;
}
} // namespace

bool alignedStemsMissing (const UiSession& part)
{
    return hasRegion (part) && (missing (part.alignedStemFile) || needsAdjusted (part));
}

juce::File recreateAlignedStems (const UiSession& part, const juce::File& alignedFolder)
{
    const juce::ScopedLock sl (recreationLock());

    // A record's paths come from a saved project and may point anywhere.
    const auto writable = [&alignedFolder] (const juce::File& f)
    {
        // Only files directly inside alignedFolder are written; createDirectory makes the folder
        // when needed, and if that fails nothing is written.
        return f.getParentDirectory() == alignedFolder && alignedFolder.createDirectory();
    };

    if (hasRegion (part) && missing (part.alignedStemFile) && writable (part.alignedStemFile))
        AudioAligner::trimToRegion (part.alignSource, part.alignStartSec, part.alignStartSec + part.alignLenSec,
                                    part.alignedStemFile, part.alignLeadSilence);

    if (hasRegion (part) && needsAdjusted (part) && writable (part.alignAdjustedFile))
    {
        StemRender render;
        render.source = part.alignSource;
        render.startSec = part.alignStartSec;
        render.lenSec = part.alignLenSec;
        render.shiftMs = part.offsetMs;
        render.stretch = part.stretch;
        render.leadSec = part.alignLeadSilence;
        render.renderTo (part.alignAdjustedFile);
    }

    // The render wins over the plain stem whenever it exists, whether it was made now or earlier.
    if (isUsableFile (part.alignAdjustedFile))
        return part.alignAdjustedFile;

    return isUsableFile (part.alignedStemFile) ? part.alignedStemFile : juce::File();
}
} // namespace ond
