#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include "TestEnvironment.h"

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Every per-user folder points into a temporary home: tests never touch the real one.
    ondtest::useTemporaryUserFolders();

    // The message loop the engine's completions run on (juce_events has no window in it).
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
