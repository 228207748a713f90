/*
 * Keeps two small JSON side files in a generation's output folder, each written by replacing the
 * whole file. The cover clip file pairs a clip id with the recording's modification time in
 * milliseconds, and reusableCoverClip returns the id only while that time still matches, so
 * rewriting the recording invalidates it.
 */
#include "GenerationFiles.h"

#include "account/BoundedRead.h"
#include "account/JsonObject.h"
#include "core/WholeFile.h"

#include <sys/stat.h>

namespace ond::GenerationFiles
{
namespace
{
constexpr const char* kCoverClipFile = "cover_clip.json";
constexpr const char* kClipIdsFile = "clip_ids.json";

bool replaceWithText (const juce::File& outFolder, const char* name, const juce::String& text)
{
    return replaceFileWithText (outFolder.getChildFile (name), text);
}
} // namespace

juce::int64 modificationMs (const juce::File& recording)
{
    // Seconds and nanoseconds, so two writes within one second still differ.
    struct stat info {};

    if (::stat (recording.getFullPathName().toRawUTF8(), &info) != 0)
        return 0;

    // Example: 5 s and 123456789 ns give 5123 ms; differences under a millisecond are lost.
    return (juce::int64) info.st_mtim.tv_sec * 1000 + (juce::int64) info.st_mtim.tv_nsec / 1000000;
}

bool writeCoverClip (const juce::File& outFolder, const juce::String& clipId, juce::int64 recordingModMs)
{
    const auto json = jsonObject ({ { "id", clipId }, { "recMod", recordingModMs } });
    return replaceWithText (outFolder, kCoverClipFile, juce::JSON::toString (json, true));
}

juce::String reusableCoverClip (const juce::File& outFolder, const juce::File& recording)
{
    const auto file = outFolder.getChildFile (kCoverClipFile);

    if (! file.existsAsFile() || ! recording.existsAsFile())
        return {};

    juce::FileInputStream in (file);
    juce::String text;

    if (! in.openedOk() || ! readTextBounded (in, text))
        return {};

    const auto stored = juce::JSON::parse (text);
    const auto id = stored.getProperty ("id", {}).toString();
    // A missing recMod reads as -1, which cannot equal the 0 returned for an unexaminable
    // recording.
    const auto recMod = static_cast<juce::int64> (stored.getProperty ("recMod", -1));

    return id.isNotEmpty() && recMod == modificationMs (recording) ? id : juce::String();
}

bool writeClipIds (const juce::File& outFolder, const juce::var& files)
{
    juce::Array<juce::var> ids;

    // A files value that is not an array writes an empty list; an entry without a clip adds an
    // empty string, so positions stay aligned.
    if (const auto* list = files.getArray())
        for (const auto& entry : *list)
            ids.add (entry.getProperty ("clip", "").toString());

    return replaceWithText (outFolder, kClipIdsFile, juce::JSON::toString (juce::var (ids), false));
}
} // namespace ond::GenerationFiles
