#pragma once

#include <juce_core/juce_core.h>

namespace ond
{
/** The stems the generation service has separated for a part's clips: three parallel
    lists (clip, name as the service reports it, stem id), as the part record keeps them.
    A plain value; message thread.
*/
struct SunoStemList
{
    juce::StringArray clips, names, ids;

    /** The stem id of `clip` that serves `stemName` (its want candidates tried in order of
        preference, then the list in order), or "" when none does or clip is empty.
    */
    juce::String matchStemId (const juce::String& clip, const juce::String& stemName) const;

    /** Replaces every entry of `source` by the stems a Suno stem job reported for it
        (ids and names in order, as many as the shorter list holds); other clips stay.
    */
    void replaceClip (const juce::String& source, const juce::StringArray& newIds, const juce::StringArray& newNames);

    /** Writes "stem_cache.json" ({"clips", "names", "ids"}) into `stemsFolder`, creating it. */
    bool writeCacheFile (const juce::File& stemsFolder) const;
};
} // namespace ond
