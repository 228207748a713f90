/*
 * Holds the shared helpers for the editor tests. snapshot renders a component or an area of it to
 * a PNG in the snapshot folder and checks that a non-trivial file was written. giveUsableRecording
 * installs a one-second sine WAV as the current part's take.
 */
#include "ProcessorInternals.h"
#include "EditorFixture.h"

#include "PngFile.h"
#include "TestEnvironment.h"

namespace ondtest
{
juce::Image snapshot (juce::Component& c, const juce::String& name, juce::Rectangle<int> area)
{
    const auto image = c.createComponentSnapshot (area.isEmpty() ? c.getLocalBounds() : area, true, 1.0f);
    const auto file = juce::File (ONDALURE_SNAPSHOT_DIR).getChildFile (name + ".png");
    EXPECT_TRUE (writePng (image, file)) << name;
    EXPECT_GT (file.getSize(), 1000) << name;
    return image;
}

void EditorTest::giveUsableRecording()
{
    // A WAV file: the players pick the reader by the file extension.
    ondtest::internals (processor).recordingFile = writeSineWav (processor.instanceDir().getChildFile ("take.wav"), 44100.0, 1.0);
}
} // namespace ondtest
