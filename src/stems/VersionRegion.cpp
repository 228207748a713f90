/*
 * Reads a version's region from the generation status, tells whether a saved region can place a
 * stem, and measures an audio file.
 */
#include "VersionRegion.h"

#include "core/CheckedAudioFile.h"

namespace ond
{
// The first matching clip wins; a clip without "version" reads as -1, and with no match found
// stays false.
VersionRegion VersionRegion::fromClips (const juce::var& clips, int version)
{
    VersionRegion region;

    if (const auto* list = clips.getArray())
    {
        for (const auto& clip : *list)
        {
            if ((int) clip.getProperty ("version", -1) != version)
                continue;

            region.found = true;
            region.stemJobId = clip.getProperty ("stem_job_id", "").toString();
            region.start = clip.getProperty ("regionStart", 0.0);
            region.end = clip.getProperty ("regionEnd", 0.0);
            region.leadSilence = clip.getProperty ("leadSilence", 0.0);
            region.fellBack = clip.getProperty ("fellBack", false);
            break;
        }
    }

    return region;
}

bool placesStem (double start, double end, bool fellBack)
{
    // E.g. 2.0 to 10.5 places a stem; an end of 2.0 or a start of -1.0 does not.
    return 0.0 <= start && start < end && ! fellBack;
}

double stemLengthSeconds (const juce::File& file)
{
    const auto reader = CheckedAudioFile::open (file);

    if (reader == nullptr || reader->sampleRate <= 0.0)
        return 0.0;

    return (double) reader->lengthInSamples / reader->sampleRate;
}
} // namespace ond
