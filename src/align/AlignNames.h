#pragma once

#include <juce_core/juce_core.h>

namespace ond
{
/** The folders and file names that the alignment, export and drag-out write.
    Pure functions of their arguments (partSub also creates its folder). Any thread.
*/
namespace alignnames
{
/** `instanceDir`/p<part>/<name>, created when missing. */
juce::File partSub (const juce::File& instanceDir, int part, const juce::String& name);

/** The folder of part `part`'s dragged files: `instanceDir`/dragged/p<part>, created when
    missing. It lies beside the part folders, which Clear deletes, because a host keeps
    referring to a file dropped into its arrangement. */
juce::File dragDir (const juce::File& instanceDir, int part);

/** The name under which dragDir's files are kept by every clean-up of the instance folder. */
extern const char* const dragFolderName;

/** `name` reduced to the letters A-Z, a-z and the digits (spaces and punctuation dropped). */
juce::String alnumOnly (const juce::String& name);

/** "v" + version ("loadedStemVersion" when 0 or more, else "activeVersion") + "_" + the
    instrument's letters and digits (or "mix" without an instrument) + "_S" for a Max-quality
    stem, else "_L". For example v1_AcousticGtr_L. */
juce::String alignFileTag (int loadedStemVersion, int activeVersion, const juce::String& instrument, bool fromSuno);

/** The dragged file's name: instrument (or "Mix"), " V" + (version + 1), " Standard" or
    " High Quality", ".wav"; the instrument is reduced to letters, digits and spaces because
    it may come from a restored project. For example "Guitar V1 Standard.wav". */
juce::String dragFileName (const juce::String& instrument, int version, bool fromSuno);

/** One part of an export's suggested name: trimmed, `fallback` when empty, each of
    space / \ : . * ? " < > | replaced by "_", trimmed again. */
juce::String exportNamePart (const juce::String& text, const juce::String& fallback);

/** track + "_" + instrument + "_Stem", each through exportNamePart with the fallback "ondalure". */
juce::String exportBaseName (const juce::String& trackName, const juce::String& instrument);

/** The file an export writes for the file chosen in the save dialog: the same file when its
    name ends in ".wav" (any case), else the chosen file with the extension "wav". */
juce::File exportTarget (const juce::File& chosen);
} // namespace alignnames
} // namespace ond
