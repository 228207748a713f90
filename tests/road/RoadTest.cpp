// The road of a take, end to end: the real processor and window against the local service,
// driven only through the window's controls, from the sign-in to a restore on another machine.

#include "Road.h"
#include "stems/SynthTakes.h"

#include <gtest/gtest.h>

#include <iostream>

namespace
{
using ondtest::Road;

juce::String timings (const Road& road)
{
    juce::String text ("Steps:\n");
    for (auto& s : road.steps)
        text << "  " << juce::String (s.ms / 1000.0, 2).paddedLeft (' ', 7) << " s  " << s.what << "\n";

    text << "Statuses shown:\n";
    for (auto& s : road.statuses)
        text << "  " << juce::String (s.ms / 1000.0, 2).paddedLeft (' ', 7) << " s  " << s.what << "\n";

    return text;
}
} // namespace

TEST (Road, FromTheFirstTakeToARestoreOnAnotherMachine)
{
    const auto session = juce::File::createTempFile ("road");
    const auto band = ondtest::SynthTakes::render (ondtest::SynthTakes::Content::band, 30.0);
    Road road (session);
    ASSERT_TRUE (road.ready()) << "the local service did not start";

    ondtest::MessageThreadWatchdog watchdog;
    road.watchWith (&watchdog);
    road.snapshotInto (juce::File (ONDALURE_SNAPSHOT_DIR).getChildFile ("road"));
    const auto why = [&road] { return road.problems.joinIntoString ("\n"); };

    ASSERT_TRUE (road.signIn()) << why();
    ASSERT_TRUE (road.recordTake (band, 2.0, 30.0)) << why();
    ASSERT_TRUE (road.pickInstrument ("Bass")) << why();
    ASSERT_TRUE (road.playForMe()) << why();
    ASSERT_TRUE (road.adjust (25, 4)) << why();
    ASSERT_TRUE (road.syncDawPlayback()) << why();
    ASSERT_TRUE (road.hostPlaysAdjustedStem()) << why();
    ASSERT_TRUE (road.exportTo (session.getChildFile ("exports/bass.wav"))) << why();
    ASSERT_TRUE (road.startDrag()) << why();

    ASSERT_TRUE (road.newPart()) << why();
    ASSERT_TRUE (road.recordTake (band, 40.0, 30.0)) << why();
    ASSERT_TRUE (road.pickInstrument ("Bass")) << why();
    ASSERT_TRUE (road.playForMe()) << why();
    ASSERT_TRUE (road.hostSave (juce::File (ONDALURE_ROAD_DIR))) << why();

    ASSERT_TRUE (road.restore()) << why();
    ASSERT_TRUE (road.showPreviousPart (0)) << why();
    ASSERT_TRUE (road.hostPlaysAdjustedStem()) << why();

    std::cout << timings (road) << watchdog.report() << std::endl;
    road.watchWith (nullptr);
    session.deleteRecursively();
}
