/*
 * Looks up, replaces and saves a part's separated stems, held as three parallel lists in which
 * index i of clips, names and ids is one stem; every method reads or keeps them by that index.
 */
#include "SunoStemList.h"

#include "core/WholeFile.h"
#include "stems/StemNames.h"

namespace ond
{
namespace
{
juce::var toArray (const juce::StringArray& list)
{
    juce::Array<juce::var> items;

    for (const auto& s : list)
        items.add (s);

    return items;
}
} // namespace

// Candidates form the outer loop, so a more preferred candidate wins over an earlier entry that
// serves only a lesser one.
juce::String SunoStemList::matchStemId (const juce::String& clip, const juce::String& stemName) const
{
    if (clip.isEmpty())
        return {};

    const auto n = juce::jmin (clips.size(), names.size(), ids.size());

    for (const auto& candidate : wantCandidates (stemName))
        for (int i = 0; i < n; ++i)
            if (clips[i] == clip && stemNameServes (names[i], candidate))
                return ids[i];

    return {};
}

void SunoStemList::replaceClip (const juce::String& source, const juce::StringArray& newIds, const juce::StringArray& newNames)
{
    // Walking backwards, a removal never shifts an entry still to be checked.
    for (int i = clips.size(); --i >= 0;)
    {
        if (clips[i] == source)
        {
            clips.remove (i);
            names.remove (i);
            ids.remove (i);
        }
    }

    // Extra ids or names are dropped: 3 ids and 2 names add 2 entries.
    for (int k = 0; k < juce::jmin (newIds.size(), newNames.size()); ++k)
    {
        clips.add (source);
        ids.add (newIds[k]);
        names.add (newNames[k]);
    }
}

bool SunoStemList::writeCacheFile (const juce::File& stemsFolder) const
{
    auto record = std::make_unique<juce::DynamicObject>();
    record->setProperty ("clips", toArray (clips));
    record->setProperty ("names", toArray (names));
    record->setProperty ("ids", toArray (ids));

    return replaceFileWithText (stemsFolder.getChildFile ("stem_cache.json"), juce::JSON::toString (juce::var (record.release())));
}
} // namespace ond
