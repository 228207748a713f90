/*
 * Turns one UiSession into a "Part" XML element and back, one attribute per field. write stores
 * booleans as 1 or 0, string lists as newline-joined text, and files and file lists through
 * relPath and relArr against dir. read parses the same attributes into a default UiSession and
 * leaves a field untouched whenever its attribute is absent. Version entries and single paths have
 * their own resolution rules, and a legacy single clip attribute is spread over the stems after
 * the lists are read. The attribute names in write and read must stay identical, or a saved value
 * is silently lost on reload.
 */
#include "PartXml.h"

#include "InstanceFiles.h"

namespace ond
{
namespace
{
// Newline-joined, so an entry that itself holds a line break would split into two on reading.
juce::String joinLines (const juce::StringArray& list)
{
    return list.joinIntoString ("\n");
}

// Empty text yields an empty list, so a saved empty list reads back as empty.
juce::StringArray splitLines (const juce::String& text)
{
    juce::StringArray lines;

    if (text.isNotEmpty())
        lines.addLines (text);

    return lines;
}

// An empty attribute gives a default File. Text starting with '/' or '~' is taken as a full path
// as it stands; anything else, such as "p0/clip.wav", is resolved under dir.
juce::File readPath (const juce::XmlElement& e, const char* name, const juce::File& dir)
{
    const auto text = e.getStringAttribute (name);

    if (text.isEmpty())
        return {};

    if (text.startsWithChar ('/') || text.startsWithChar ('~'))
        return juce::File (text);

    return dir.getChildFile (text);
}

// Each scalar read helper passes the field's current value as the default, so an absent attribute
// leaves the UiSession default in place.
void readBool (const juce::XmlElement& e, const char* name, bool& field)
{
    field = e.getBoolAttribute (name, field);
}

void readInt (const juce::XmlElement& e, const char* name, int& field)
{
    field = e.getIntAttribute (name, field);
}

void readDouble (const juce::XmlElement& e, const char* name, double& field)
{
    field = e.getDoubleAttribute (name, field);
}

void readText (const juce::XmlElement& e, const char* name, juce::String& field)
{
    field = e.getStringAttribute (name, field);
}

// Unlike the scalars, the list is replaced only when the attribute exists; a present but empty
// attribute clears it.
void readTextList (const juce::XmlElement& e, const char* name, juce::StringArray& field)
{
    if (e.hasAttribute (name))
        field = splitLines (e.getStringAttribute (name));
}

// The stored text is resolved against dir by absArr, and only when the attribute is present.
void readPathList (const juce::XmlElement& e, const char* name, const juce::File& dir, juce::StringArray& field)
{
    if (e.hasAttribute (name))
        field = absArr (e.getStringAttribute (name), dir);
}

/** A version is named by its clip identifier; projects of earlier releases named the version's
    file instead, relative to the instance folder when inside it. Only those file names are
    paths: an identifier stays the text it is.
*/
bool isVersionPath (const juce::String& entry)
{
    // For example, an identifier like "a1b2" is kept as text, while "p0/take.wav" or an absolute
    // name is treated as a path.
    return juce::File::isAbsolutePath (entry) || entry.containsChar ('/');
}

// Only absolute entries are rewritten through relPath; identifiers and relative entries are
// written as they are, which versionsFromText reads back via isVersionPath.
juce::String versionsText (const juce::StringArray& versions, const juce::File& dir)
{
    juce::StringArray out;

    for (const auto& entry : versions)
        out.add (juce::File::isAbsolutePath (entry) ? relPath (juce::File (entry), dir) : entry);

    return joinLines (out);
}

juce::StringArray versionsFromText (const juce::String& text, const juce::File& dir)
{
    juce::StringArray out;

    // Each path entry is resolved through absArr on its own and its first result taken, so the
    // output keeps one entry per saved line.
    for (const auto& entry : splitLines (text))
        out.add (isVersionPath (entry) ? absArr (entry, dir)[0] : entry);

    return out;
}

// Unlike readPath alone, an absent attribute keeps the field, while a present empty one clears it
// to a default File.
void readFile (const juce::XmlElement& e, const char* name, const juce::File& dir, juce::File& field)
{
    if (e.hasAttribute (name))
        field = readPath (e, name, dir);
}
} // namespace

std::unique_ptr<juce::XmlElement> PartXml::write (const UiSession& p, const juce::File& dir)
{
    auto e = std::make_unique<juce::XmlElement> ("Part");

    // Booleans are written as 1 or 0 throughout.
    e->setAttribute ("valid", p.valid ? 1 : 0);
    e->setAttribute ("generatedVersions", versionsText (p.generatedVersions, dir));
    e->setAttribute ("loadedStemFile", relPath (p.loadedStemFile, dir));
    e->setAttribute ("alignedStemFile", relPath (p.alignedStemFile, dir));
    e->setAttribute ("alignAdjustedFile", relPath (p.alignAdjustedFile, dir));
    e->setAttribute ("alignSource", relPath (p.alignSource, dir));
    e->setAttribute ("bottomFile", relPath (p.bottomFile, dir));
    e->setAttribute ("loadedStemInstrument", p.loadedStemInstrument);
    e->setAttribute ("loadedFromSuno", p.loadedFromSuno ? 1 : 0);
    e->setAttribute ("stemClips", joinLines (p.stemClips));
    e->setAttribute ("stemNames", joinLines (p.stemNames));
    e->setAttribute ("stemIds", joinLines (p.stemIds));
    e->setAttribute ("loadedStemVersion", p.loadedStemVersion);
    e->setAttribute ("activeVersion", p.activeVersion);
    e->setAttribute ("genSource", p.genSource);
    e->setAttribute ("alignStartSec", p.alignStartSec);
    e->setAttribute ("alignLenSec", p.alignLenSec);
    e->setAttribute ("offsetMs", p.offsetMs);
    e->setAttribute ("stretch", p.stretch);
    e->setAttribute ("alignLeadSilence", p.alignLeadSilence);

    // Two version slots, stored with the index appended, e.g. "verRegionStart0" and
    // "verRegionEnd1"; read walks the same two indexes.
    for (int v = 0; v < 2; ++v)
    {
        const juce::String index (v);
        e->setAttribute ("verRegionStart" + index, p.verRegionStart[v]);
        e->setAttribute ("verRegionEnd" + index, p.verRegionEnd[v]);
        e->setAttribute ("verFellBack" + index, p.verFellBack[v] ? 1 : 0);
        e->setAttribute ("verLeadSilence" + index, p.verLeadSilence[v]);
    }

    e->setAttribute ("inSync", p.inSync ? 1 : 0);
    e->setAttribute ("genSelected", p.genSelected ? 1 : 0);
    e->setAttribute ("instrumentIdx", p.instrumentIdx);
    e->setAttribute ("style", p.style);
    e->setAttribute ("prompt", p.prompt);
    e->setAttribute ("recordingFile", relPath (p.recordingFile, dir));
    e->setAttribute ("recStartSec", p.recStartSec);
    e->setAttribute ("recStartPpq", p.recStartPpq);
    e->setAttribute ("recStartTsNum", p.recStartTsNum);
    e->setAttribute ("recStartValid", p.recStartValid ? 1 : 0);
    e->setAttribute ("hasRec", p.hasRec ? 1 : 0);
    e->setAttribute ("genIds", joinLines (p.genIds));
    e->setAttribute ("stemCacheKeys", joinLines (p.stemCacheKeys));
    e->setAttribute ("stemCacheVals", relArr (p.stemCacheVals, dir));
    e->setAttribute ("alignCacheKeys", joinLines (p.alignCacheKeys));
    e->setAttribute ("alignCacheAligned", relArr (p.alignCacheAligned, dir));
    e->setAttribute ("alignCacheAdjusted", relArr (p.alignCacheAdjusted, dir));
    e->setAttribute ("alignCacheSource", relArr (p.alignCacheSource, dir));
    e->setAttribute ("alignCacheNums", joinLines (p.alignCacheNums));
    return e;
}

UiSession PartXml::read (const juce::XmlElement& e, const juce::File& dir)
{
    UiSession p;

    readBool (e, "valid", p.valid);
    // Read directly rather than through readTextList because identifiers and legacy paths need
    // versionsFromText.
    if (e.hasAttribute ("generatedVersions"))
        p.generatedVersions = versionsFromText (e.getStringAttribute ("generatedVersions"), dir);
    readFile (e, "loadedStemFile", dir, p.loadedStemFile);
    readFile (e, "alignedStemFile", dir, p.alignedStemFile);
    readFile (e, "alignAdjustedFile", dir, p.alignAdjustedFile);
    readFile (e, "alignSource", dir, p.alignSource);
    readFile (e, "bottomFile", dir, p.bottomFile);
    readText (e, "loadedStemInstrument", p.loadedStemInstrument);
    readBool (e, "loadedFromSuno", p.loadedFromSuno);
    readTextList (e, "stemClips", p.stemClips);
    readTextList (e, "stemNames", p.stemNames);
    readTextList (e, "stemIds", p.stemIds);
    readInt (e, "loadedStemVersion", p.loadedStemVersion);
    readInt (e, "activeVersion", p.activeVersion);
    readInt (e, "genSource", p.genSource);
    readDouble (e, "alignStartSec", p.alignStartSec);
    readDouble (e, "alignLenSec", p.alignLenSec);
    readDouble (e, "offsetMs", p.offsetMs);
    readDouble (e, "stretch", p.stretch);
    readDouble (e, "alignLeadSilence", p.alignLeadSilence);

    for (int v = 0; v < 2; ++v)
    {
        const juce::String index (v);
        readDouble (e, ("verRegionStart" + index).toRawUTF8(), p.verRegionStart[v]);
        readDouble (e, ("verRegionEnd" + index).toRawUTF8(), p.verRegionEnd[v]);
        // Stored as 1 or 0 by write; read as an int, so any nonzero value counts as true, with the
        // current flag as the default.
        p.verFellBack[v] = e.getIntAttribute ("verFellBack" + index, p.verFellBack[v] ? 1 : 0) != 0;
        readDouble (e, ("verLeadSilence" + index).toRawUTF8(), p.verLeadSilence[v]);
    }

    readBool (e, "inSync", p.inSync);
    readBool (e, "genSelected", p.genSelected);
    readInt (e, "instrumentIdx", p.instrumentIdx);
    readText (e, "style", p.style);
    readText (e, "prompt", p.prompt);
    readFile (e, "recordingFile", dir, p.recordingFile);
    readDouble (e, "recStartSec", p.recStartSec);
    readDouble (e, "recStartPpq", p.recStartPpq);
    readInt (e, "recStartTsNum", p.recStartTsNum);
    readBool (e, "recStartValid", p.recStartValid);
    readBool (e, "hasRec", p.hasRec);
    readTextList (e, "genIds", p.genIds);
    readTextList (e, "stemCacheKeys", p.stemCacheKeys);
    readPathList (e, "stemCacheVals", dir, p.stemCacheVals);
    readTextList (e, "alignCacheKeys", p.alignCacheKeys);
    readPathList (e, "alignCacheAligned", dir, p.alignCacheAligned);
    readPathList (e, "alignCacheAdjusted", dir, p.alignCacheAdjusted);
    readPathList (e, "alignCacheSource", dir, p.alignCacheSource);
    readTextList (e, "alignCacheNums", p.alignCacheNums);

    // States written before clip identifiers were per stem carry one "stemSourceId".
    const auto legacyClip = e.getStringAttribute ("stemSourceId");

    // Must follow reading stemIds: e.g. three stem ids and a legacy "stemSourceId" give three
    // identical clip entries, and explicit stemClips always win.
    if (p.stemClips.isEmpty() && legacyClip.isNotEmpty())
        for (int i = 0; i < p.stemIds.size(); ++i)
            p.stemClips.add (legacyClip);

    return p;
}
} // namespace ond
