#pragma once

#include "../StateBlob.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

namespace ardourtest
{
/** What the road of a take left in ONDALURE_ROAD_DIR for hosts to replay: the plug-in's state
    ("state.bin"), where the take starts ("road.json") and the adjusted stem as the user made it
    ("adjusted.wav").
*/
struct RoadProject
{
    juce::MemoryBlock state;
    ondtest::StateBlob blob;
    juce::File stemFile;
    juce::AudioBuffer<float> stem;
    double stemRate = 0.0, recStartSec = 0.0;

    /** Reads the road's project; fails with the reason when the road test has not run. */
    static ::testing::AssertionResult read (RoadProject& road);
};
} // namespace ardourtest
