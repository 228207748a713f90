#include "AlignCache.h"

namespace ond::aligncache
{
juce::String keyOf (int version, const juce::String& instrument, bool local)
{
    return juce::String (version) + "|" + (local ? "L" : "S") + "|" + instrument;
}

Lists toLists (const AlignCache& cache)
{
    Lists lists;

    for (const auto& [key, s] : cache)
    {
        lists.keys.add (key);
        lists.aligned.add (s.aligned);
        lists.adjusted.add (s.adjusted);
        lists.source.add (s.source);

        juce::StringArray numbers;
        for (const auto value : { s.startSec, s.lenSec, s.leadSec, s.shiftMs, s.stretch })
            numbers.add (juce::String (value, 6));

        lists.nums.add (numbers.joinIntoString ("|"));
    }

    return lists;
}

AlignCache fromLists (const Lists& lists)
{
    AlignCache cache;
    const auto at = [] (const juce::StringArray& list, int i) { return i < list.size() ? list[i] : juce::String(); };

    for (int i = 0; i < lists.keys.size(); ++i)
    {
        AlignState s;
        s.aligned = at (lists.aligned, i);
        s.adjusted = at (lists.adjusted, i);
        s.source = at (lists.source, i);

        const auto tokens = juce::StringArray::fromTokens (at (lists.nums, i), "|", {});
        if (tokens.size() >= 5)
        {
            s.startSec = tokens[0].getDoubleValue();
            s.lenSec = tokens[1].getDoubleValue();
            s.leadSec = tokens[2].getDoubleValue();
            s.shiftMs = tokens[3].getDoubleValue();
            s.stretch = tokens[4].getDoubleValue();
        }

        cache[lists.keys[i]] = s;
    }

    return cache;
}

juce::StringArray correctedFiles (const AlignCache& cache)
{
    juce::StringArray files;

    for (const auto& entry : cache)
        if (entry.second.isCorrected())
            for (const auto& path : { entry.second.aligned, entry.second.adjusted })
                if (path.isNotEmpty())
                    files.add (juce::File (path).getFullPathName());

    return files;
}
} // namespace ond::aligncache
