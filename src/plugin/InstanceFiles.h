#pragma once

#include "UiSession.h"

#include <vector>

namespace ond
{
/** A new instance identifier: a random version-4 UUID as 32 lower-case hex digits. */
juce::String makeInstanceId();

/** True for a recording worth using: path set, an existing regular file of more than 2048 bytes. */
bool isUsableRecording (const juce::File& file);

/** The file a version entry of a part names: only an absolute path names one, a clip
    identifier names none.
*/
juce::File versionFile (const juce::String& entry);

/** True for a stem or render worth using: path set, an existing regular file. */
bool isUsableFile (const juce::File& file);

/** Deletes every audio file below `dir` that no part references by its exact full path and
    that is not in `alsoKeep` (files in use that no part records yet, such as an open take).
    Files of other types (the JSON side files), folders, hidden files (a file being written
    through a temporary beside it) and the files dragged into the host (alignnames::dragDir:
    the host refers to them) are never touched.
    Call on the message thread while no editor job writes into the folder.
*/
void deleteUnreferencedAudio (const juce::File& dir, const std::vector<UiSession>& parts,
                              const juce::Array<juce::File>& alsoKeep = {});

/** Path helpers of the saved state: paths inside `base` are stored relative to it. */
juce::String relPath (const juce::File& file, const juce::File& base);
juce::String relArr (const juce::StringArray& list, const juce::File& base);
juce::StringArray absArr (const juce::String& text, const juce::File& base);
} // namespace ond
