// The road of a take, end to end: the real processor and window against the local service,
// driven only through the window's controls, from the sign-in to a restore on another machine.
// It leaves the project it saved for the test host (tests/host/HostRoadTest.cpp).

#include "Road.h"

#include <gtest/gtest.h>

#include <iostream>

TEST (Road, FromTheFirstTakeToARestoreOnAnotherMachine)
{
    const auto session = juce::File::createTempFile ("road");
    ondtest::Road road (session);
    ASSERT_TRUE (road.ready()) << "the local service did not start";

    ondtest::MessageThreadWatchdog watchdog;
    road.watchWith (&watchdog);
    road.snapshotInto (juce::File (ONDALURE_SNAPSHOT_DIR).getChildFile ("road"));

    const auto arrived = road.travel (juce::File (ONDALURE_ROAD_DIR));
    road.watchWith (nullptr);
    std::cout << road.timings() << watchdog.report() << std::endl;

    EXPECT_TRUE (arrived) << road.problems.joinIntoString ("\n");
    session.deleteRecursively();
}
