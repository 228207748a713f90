/*
 * Copies a part's live model to and from its UiSession record field by field, and resets it to an
 * empty part. The stem and alignment maps are flattened into parallel string lists on save and
 * rebuilt on load; each alignment's five numbers travel as one "|"-joined string. Paths held as
 * text become juce::File in the record and text again on load. clearPartFields goes through
 * loadLiveStateFrom with a default record, then resets the per-version and window fields a record
 * does not carry.
 */
#include "engine/LiveSession.h"

#include "engine/Instruments.h"

#include <algorithm>

namespace ond
{
namespace
{
// The order is fixed and must match readAlignNumbers: start, length, lead, shift, stretch, each
// written with six decimal places.
juce::String alignNumbers (const AlignState& a)
{
    juce::StringArray numbers;
    for (auto v : { a.startSec, a.lenSec, a.leadSec, a.shiftMs, a.stretch })
        numbers.add (juce::String (v, 6));

    return numbers.joinIntoString ("|");
}

void readAlignNumbers (const juce::String& text, AlignState& a)
{
    const auto tokens = juce::StringArray::fromTokens (text, "|", {});

    // A string with fewer than five tokens, empty included, leaves every number at its default;
    // tokens after the fifth are ignored.
    if (tokens.size() < 5)
        return; // the defaults: 0, 0, 0, 0, 1

    a.startSec = tokens[0].getDoubleValue();
    a.lenSec = tokens[1].getDoubleValue();
    a.leadSec = tokens[2].getDoubleValue();
    a.shiftMs = tokens[3].getDoubleValue();
    a.stretch = tokens[4].getDoubleValue();
}

bool alignedFromSuno (const juce::String& path)
{
    // An empty path is false; otherwise only a base name ending in "_S" counts.
    return path.isNotEmpty() && juce::File (path).getFileNameWithoutExtension().endsWith ("_S");
}

// Both arrays have the same length N, checked at compile time, so the copy cannot overrun.
template <typename T, size_t N>
void copyPair (const T (&from)[N], T (&to)[N])
{
    std::copy (std::begin (from), std::end (from), std::begin (to));
}
} // namespace

juce::String LiveSession::instrument() const
{
    return instrumentName (instrumentIdx);
}

void LiveSession::saveLiveStateInto (UiSession& s) const
{
    s.generatedVersions = generatedVersions;
    s.genIds = genIds;
    s.activeVersion = activeVersion;

    s.loadedStemFile = loadedStemFile;
    s.loadedStemInstrument = loadedStemInstrument;
    s.loadedStemVersion = loadedStemVersion;
    s.loadedFromSuno = loadedFromSuno;
    // Always set on save, so a later load takes the stored flag instead of inferring it from file
    // names.
    s.loadedFromSunoKnown = true;
    s.genSource = genSource;

    s.stemClips = stemClips;
    s.stemNames = stemNames;
    s.stemIds = stemIds;
    // The lists are emptied first so keys no longer in the map do not survive in the record.
    s.stemCacheKeys.clear();
    s.stemCacheVals.clear();
    // A std::map iterates in key order, so the two lists are sorted by key and stay parallel at
    // each index.
    for (const auto& [key, file] : stemCacheMap)
    {
        s.stemCacheKeys.add (key);
        s.stemCacheVals.add (file);
    }

    s.instrumentIdx = instrumentIdx;
    s.style = style;
    s.prompt = prompt;
    s.offsetMs = offsetMs;
    s.stretch = stretch;
    s.inSync = inSync;
    s.genSelected = genSelected;
    s.recMuted = recMuted;
    s.genMuted = genMuted;
    s.recAttenuated = recAttenuated;
    s.genAttenuated = genAttenuated;

    s.alignedStemFile = juce::File (alignedStemFile);
    s.alignAdjustedFile = juce::File (alignAdjustedFile);
    s.alignSource = juce::File (alignSource);
    s.bottomFile = juce::File (bottomFile);
    s.alignStartSec = alignStartSec;
    s.alignLenSec = alignLenSec;
    s.alignLeadSilence = alignLeadSilence;
    copyPair (verRegionStart, s.verRegionStart);
    copyPair (verRegionEnd, s.verRegionEnd);
    copyPair (verLeadSilence, s.verLeadSilence);
    copyPair (verFellBack, s.verFellBack);

    // All five lists are cleared together so they stay parallel with the keys added below.
    for (auto* list : { &s.alignCacheKeys, &s.alignCacheAligned, &s.alignCacheAdjusted, &s.alignCacheSource,
                        &s.alignCacheNums })
        list->clear();

    for (const auto& [key, a] : alignCache)
    {
        s.alignCacheKeys.add (key);
        s.alignCacheAligned.add (a.aligned);
        s.alignCacheAdjusted.add (a.adjusted);
        s.alignCacheSource.add (a.source);
        s.alignCacheNums.add (alignNumbers (a));
    }
}

void LiveSession::loadLiveStateFrom (const UiSession& s)
{
    generatedVersions = s.generatedVersions;
    genIds = s.genIds;
    activeVersion = s.activeVersion;

    loadedStemFile = s.loadedStemFile;
    loadedStemInstrument = s.loadedStemInstrument;
    loadedStemVersion = s.loadedStemVersion;
    loadedFromSuno = s.loadedFromSuno;
    genSource = s.genSource;

    // The name test runs only when the record does not know the flag and it is false.
    if (! s.loadedFromSunoKnown && ! s.loadedFromSuno)
        loadedFromSuno = alignedFromSuno (s.alignedStemFile.getFullPathName())
                         || alignedFromSuno (s.alignAdjustedFile.getFullPathName());

    stemClips = s.stemClips;
    stemNames = s.stemNames;
    stemIds = s.stemIds;
    stemCacheMap.clear();
    // The shorter list bounds the loop, so unmatched keys or files are dropped.
    for (int i = 0; i < std::min (s.stemCacheKeys.size(), s.stemCacheVals.size()); ++i)
        stemCacheMap[s.stemCacheKeys[i]] = s.stemCacheVals[i]; // a repeated key keeps the last file

    alignCache.clear();
    // The key list bounds the loop; a shorter companion list yields empty strings from
    // StringArray's out-of-range access, giving empty paths and default numbers.
    for (int i = 0; i < s.alignCacheKeys.size(); ++i)
    {
        AlignState a;
        a.aligned = s.alignCacheAligned[i];
        a.adjusted = s.alignCacheAdjusted[i];
        a.source = s.alignCacheSource[i];
        readAlignNumbers (s.alignCacheNums[i], a);
        alignCache[s.alignCacheKeys[i]] = a;
    }

    instrumentIdx = s.instrumentIdx;
    style = s.style;
    prompt = s.prompt;
    offsetMs = s.offsetMs;
    stretch = s.stretch;
    inSync = s.inSync;
    genSelected = s.genSelected;
    recMuted = s.recMuted;
    genMuted = s.genMuted;
    recAttenuated = s.recAttenuated;
    genAttenuated = s.genAttenuated;

    alignedStemFile = s.alignedStemFile.getFullPathName();
    alignAdjustedFile = s.alignAdjustedFile.getFullPathName();
    alignSource = s.alignSource.getFullPathName();
    bottomFile = s.bottomFile.getFullPathName();
    alignStartSec = s.alignStartSec;
    alignLenSec = s.alignLenSec;
    alignLeadSilence = s.alignLeadSilence;
    copyPair (s.verRegionStart, verRegionStart);
    copyPair (s.verRegionEnd, verRegionEnd);
    copyPair (s.verLeadSilence, verLeadSilence);
    copyPair (s.verFellBack, verFellBack);
}

void LiveSession::clearPartFields()
{
    // An empty record with style "Pop" is loaded, so the choices and fields return to their
    // defaults through the same path as a load.
    UiSession empty;
    empty.style = "Pop";
    loadLiveStateFrom (empty);
    generatedView = {};
    captchaPage = {};

    // Per-slot fields are not in the record, so they are reset here: server index -1, not ready,
    // not seen.
    for (int slot : { 0, 1 })
    {
        serverVersionIndex[slot] = -1;
        versionReady[slot] = false;
        versionSeen[slot] = false;
    }

    generationClips = juce::var();
    renderPending = false;
}
} // namespace ond
