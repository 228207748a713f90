/*
 * Builds the folder layout under an instance folder and the names of aligned, dragged and exported
 * files from plain strings. partSub and dragDir also create the folder they return.
 */
#include "AlignNames.h"

namespace ond::alignnames
{
const char* const dragFolderName = "dragged";

juce::File partSub (const juce::File& instanceDir, int part, const juce::String& name)
{
    // For example part 2 and name "align" give instanceDir/p2/align.
    auto dir = instanceDir.getChildFile ("p" + juce::String (part)).getChildFile (name);
    dir.createDirectory();
    return dir;
}

juce::File dragDir (const juce::File& instanceDir, int part)
{
    // For part 2 this is instanceDir/dragged/p2, outside p2 itself.
    auto dir = instanceDir.getChildFile (dragFolderName).getChildFile ("p" + juce::String (part));
    dir.createDirectory();
    return dir;
}

juce::String alnumOnly (const juce::String& name)
{
    return name.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
}

juce::String alignFileTag (int loadedStemVersion, int activeVersion, const juce::String& instrument, bool fromSuno)
{
    // For example loadedStemVersion -1, activeVersion 3, instrument "Bass 1" and fromSuno false
    // give "v3_Bass1_L".
    const auto version = loadedStemVersion >= 0 ? loadedStemVersion : activeVersion;
    const auto name = instrument.isEmpty() ? juce::String ("mix") : alnumOnly (instrument);
    return "v" + juce::String (version) + "_" + name + (fromSuno ? "_S" : "_L");
}

juce::String dragFileName (const juce::String& instrument, int version, bool fromSuno)
{
    // Unlike alnumOnly, spaces are kept here, and trimming drops the ones at the edges; version 0
    // becomes "V1".
    auto name = instrument.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ").trim();
    if (name.isEmpty())
        name = "Mix";

    return name + " V" + juce::String (version + 1) + (fromSuno ? " High Quality" : " Standard") + ".wav";
}

juce::String exportNamePart (const juce::String& text, const juce::String& fallback)
{
    auto part = text.trim();
    if (part.isEmpty())
        part = fallback;

    // Eleven characters, each mapped to "_": "My Song.v2" becomes "My_Song_v2".
    return part.replaceCharacters (" /\\:.*?\"<>|", "___________").trim();
}

juce::String exportBaseName (const juce::String& trackName, const juce::String& instrument)
{
    return exportNamePart (trackName, "ondalure") + "_" + exportNamePart (instrument, "ondalure") + "_Stem";
}

juce::File exportTarget (const juce::File& chosen)
{
    // "Take.WAV" is kept as it is; "Take" and "Take.aiff" both become "Take.wav", because
    // withFileExtension replaces any existing extension.
    if (chosen.getFileName().endsWithIgnoreCase (".wav"))
        return chosen;

    return chosen.withFileExtension ("wav");
}
} // namespace ond::alignnames
