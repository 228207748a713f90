#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include "TestEnvironment.h"
#include "WindowManagerAtoms.h"

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Every per-user folder points into a temporary home: tests never touch the real one.
    ondtest::useTemporaryUserFolders();

    // The drag-out test puts a real window on the display.
    ondtest::internWindowManagerAtoms();

    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
