/*
 * Gives each instance an identifier, checks whether a recording or stem file is usable, deletes
 * audio files in an instance folder that no part refers to, and converts the paths of saved state
 * between a form relative to a base folder and a full one. keepList collects the full path of
 * every file field and every absolute list entry of every part, and deleteUnreferencedAudio
 * deletes any audio file not named there or in `alsoKeep`. relArr and absArr are inverses line by
 * line: relArr writes one line per entry and absArr reads each line back to a full path, so an
 * entry's index survives a save and load.
 */
#include "InstanceFiles.h"

#include "align/AlignNames.h"

namespace ond
{
juce::String makeInstanceId()
{
    return juce::Uuid().toString();
}

bool isUsableFile (const juce::File& file)
{
    return file != juce::File() && file.existsAsFile();
}

juce::File versionFile (const juce::String& entry)
{
    return juce::File::isAbsolutePath (entry) ? juce::File (entry) : juce::File();
}

bool isUsableRecording (const juce::File& file)
{
    return isUsableFile (file) && file.getSize() > 2048;
}

namespace
{
juce::StringArray keepList (const std::vector<UiSession>& parts)
{
    juce::StringArray keep;

    auto addFile = [&keep] (const juce::File& f)
    {
        if (f != juce::File())
            keep.add (f.getFullPathName());
    };

    auto addList = [&keep] (const juce::StringArray& list)
    {
        for (auto& entry : list)
            if (juce::File::isAbsolutePath (entry))
                keep.add (juce::File (entry).getFullPathName());
    };

    for (auto& p : parts)
    {
        for (auto* f : { &p.recordingFile, &p.loadedStemFile, &p.alignedStemFile,
                         &p.alignAdjustedFile, &p.alignSource, &p.bottomFile })
            addFile (*f);

        for (auto* l : { &p.stemCacheVals, &p.alignCacheAligned, &p.alignCacheAdjusted,
                         &p.alignCacheSource, &p.generatedVersions })
            addList (*l);
    }

    return keep;
}

bool isAudioFile (const juce::File& f)
{
    static const juce::StringArray audioExtensions { ".ogg", ".mp3", ".wav", ".flac", ".m4a", ".aiff" };
    // The extension is lower-cased first, so "take.WAV" counts as audio too.
    return audioExtensions.contains (f.getFileExtension().toLowerCase());
}
} // namespace

void deleteUnreferencedAudio (const juce::File& dir, const std::vector<UiSession>& parts,
                              const juce::Array<juce::File>& alsoKeep)
{
    if (! dir.isDirectory())
        return;

    auto keep = keepList (parts);

    for (auto& f : alsoKeep)
        if (f != juce::File())
            keep.add (f.getFullPathName());

    const auto dragged = dir.getChildFile (alignnames::dragFolderName);

    // Searches every subfolder; contains with false compares case-sensitively, so a file is kept
    // only if its full path matches a kept path exactly.
    for (auto& f : dir.findChildFiles (juce::File::findFiles, true, "*"))
        if (isAudioFile (f) && ! f.isHidden() && ! keep.contains (f.getFullPathName(), false) && ! f.isAChildOf (dragged))
            f.deleteFile();
}

juce::String relPath (const juce::File& file, const juce::File& base)
{
    if (file == juce::File())
        return {};

    if (file.isAChildOf (base))
        return file.getRelativePathFrom (base);

    return file.getFullPathName();
}

juce::String relArr (const juce::StringArray& list, const juce::File& base)
{
    juce::StringArray out;

    // An empty entry stays an empty line, so the line count and order match the list.
    for (auto& entry : list)
        out.add (entry.isEmpty() ? juce::String() : relPath (juce::File (entry), base));

    return out.joinIntoString ("\n");
}

juce::StringArray absArr (const juce::String& text, const juce::File& base)
{
    juce::StringArray lines;
    lines.addLines (text);

    juce::StringArray out;

    for (auto& line : lines)
    {
        // Empty lines come back as empty entries, matching relArr; a line starting with '/' or '~'
        // is taken as a full path, and anything else as relative to `base`.
        if (line.isEmpty())
            out.add ({});
        else if (line.startsWithChar ('/') || line.startsWithChar ('~'))
            out.add (juce::File (line).getFullPathName());
        else
            out.add (base.getChildFile (line).getFullPathName());
    }

    return out;
}
} // namespace ond
