/*
 * Runs the Google Benchmark suite after redirecting user folders and starting JUCE, reporting
 * through ondbench::RatioReporter.
 */
#include "RatioReporter.h"
#include "TestEnvironment.h"

#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    ondtest::useTemporaryUserFolders();
    juce::ScopedJuceInitialiser_GUI juce;

    benchmark::Initialize (&argc, argv);
    ondbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
