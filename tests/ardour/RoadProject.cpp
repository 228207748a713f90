/*
 * Loads what the road test left in its output folder into a RoadProject, failing with a reason
 * when any part is missing or empty.
 */
#include "RoadProject.h"
#include "ExportChecks.h"

namespace ardourtest
{
::testing::AssertionResult RoadProject::read (RoadProject& road)
{
    const juce::File dir (ONDALURE_ROAD_DIR);
    bool ok = false;

    if (! dir.getChildFile ("state.bin").loadFileAsData (road.state))
        return ::testing::AssertionFailure() << dir.getFullPathName() << "/state.bin is missing: run the road test first (Road.*)";

    road.blob = ondtest::StateBlob::parse (road.state, ok);
    // A missing road.json or key reads as 0, which the check below rejects, as it does a stem that
    // cannot be read (rate 0).
    road.recStartSec = juce::JSON::parse (dir.getChildFile ("road.json"))["recStartSec"];
    road.stemFile = dir.getChildFile ("adjusted.wav");
    road.stem = readAudio (road.stemFile, road.stemRate);

    if (! ok || road.recStartSec <= 0.0 || road.stemRate <= 0.0 || road.stem.getNumSamples() == 0)
        return ::testing::AssertionFailure() << "the road's state.bin, road.json or adjusted.wav is incomplete";

    return ::testing::AssertionSuccess();
}
} // namespace ardourtest
