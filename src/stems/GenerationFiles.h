#pragma once

#include <juce_core/juce_core.h>

namespace ond
{
/** The side files a generation leaves in a part's "out" folder.

    "cover_clip.json" remembers the cover clip the stem server stored for a take, with the
    take's modification time, so that generating again from the unchanged take skips the
    vocal check and the upload. "clip_ids.json" lists the clips of the last generation.
    Any thread; each call works on its own files only.
*/
namespace GenerationFiles
{
/** The recording's modification time in milliseconds; 0 when it cannot be examined. */
juce::int64 modificationMs (const juce::File& recording);

/** Writes {"id": clipId, "recMod": recordingModMs} to `outFolder`/"cover_clip.json"
    through a JSON writer (so any id stays valid JSON), via a temporary file.
    Creates the folder. False when it could not be written.
*/
bool writeCoverClip (const juce::File& outFolder, const juce::String& clipId, juce::int64 recordingModMs);

/** The cover clip id to regenerate `recording` from: the stored id when "cover_clip.json"
    and the recording exist and the stored time equals the recording's current one;
    otherwise empty.
*/
juce::String reusableCoverClip (const juce::File& outFolder, const juce::File& recording);

/** Writes the "clip" of every entry of `files` (a status answer's "files"), in order, as a
    JSON array to `outFolder`/"clip_ids.json". Creates the folder. False when it could not be written.
*/
bool writeClipIds (const juce::File& outFolder, const juce::var& files);
} // namespace GenerationFiles
} // namespace ond
