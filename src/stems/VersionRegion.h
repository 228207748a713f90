#pragma once

#include <juce_core/juce_core.h>

namespace ond
{
/** Where the take's music lies in a delivered version, as the generation status reports it
    for the version's clip; also that clip's separation job. A plain value; any thread.
*/
struct VersionRegion
{
    juce::String stemJobId;   ///< the separation job of the version ("" when none)
    double start = 0.0, end = 0.0, leadSilence = 0.0;
    bool fellBack = false;
    bool found = false;       ///< the status listed the version

    /** max (end - start, 0): how long the cropped stem plays. */
    double length() const { return juce::jmax (end - start, 0.0); }

    /** The entry of `clips` (the generation status's "clips") whose "version" is `version`. */
    static VersionRegion fromClips (const juce::var& clips, int version);
};

/** True when a region saved for a version can place a stem: 0 <= start < end and not fallen back. */
bool placesStem (double start, double end, bool fellBack);

/** The length of an audio file in seconds (0 when it cannot be read). Any thread. */
double stemLengthSeconds (const juce::File& file);
} // namespace ond
