// The saved project state as a host handles it: through the VST3 component state of the
// built bundle, with the plug-in's folders under a different home for each "machine".

#include "PluginHost.h"
#include "HostProject.h"

#include <gtest/gtest.h>

using namespace hosttest;

namespace
{
// Two tests push the loaded plug-in's state through the host's saved form made by hostStateFor.
// The first writes a take and a stem into machine A's instance folder, loads a state that names
// them, and saves. That save must embed each file once. Restored under machine B's empty home, it
// must write both files back unchanged, and a save on B must rebuild to the same bytes. The second
// test checks that a save, restore and save leave the parameter named "State" unchanged.
// ScopedDataHome decides which folder the plug-in reads and writes at each step.
constexpr const char* projectId = "5c0ffee05c0ffee05c0ffee05c0ffee0";

// Fixes the project id, so the two machines' folders differ only by their data home.
juce::File instanceFolder (const juce::File& dataHome)
{
    return hosttest::instanceFolder (dataHome, projectId);
}

// The same seed gives the same bytes, so the take (seed 1) and the stem (seed 2) can be compared
// byte for byte after a restore.
juce::MemoryBlock noise (int numBytes, int seed)
{
    juce::MemoryBlock block ((size_t) numBytes);
    juce::Random random (seed);
    for (int i = 0; i < numBytes; ++i)
        static_cast<juce::uint8*> (block.getData())[i] = (juce::uint8) random.nextInt (256);

    return block;
}
} // namespace

TEST (HostState, AProjectMovedToAnotherMachineFindsItsRecordingsAndStems)
{
    const auto machineA = juce::File::createTempFile ("machine-a");
    const auto machineB = juce::File::createTempFile ("machine-b");
    const auto take = noise (50000, 1);
    const auto stem = noise (80000, 2);
    juce::MemoryBlock savedByA;

    {
        // Machine A: the take and the stem are in the instance folder of the project.
        ScopedDataHome home (machineA);
        const auto dir = instanceFolder (machineA);
        // The stems folder is made before the stem is written into it.
        dir.getChildFile ("p0/stems").createDirectory();
        dir.getChildFile ("recording_p0.ogg").replaceWithData (take.getData(), take.getSize());
        dir.getChildFile ("p0/stems/suno_bass.wav").replaceWithData (stem.getData(), stem.getSize());

        ondtest::StateBlob opened;
        // loadedStemFile and alignSource name the same stem, which is why only two embedded
        // entries are expected.
        opened.xml = ondtest::stateXml (projectId, 1, "currentPartIdx=\"0\"",
                                        "valid=\"1\" recordingFile=\"recording_p0.ogg\" loadedStemFile=\"p0/stems/suno_bass.wav\" "
                                        "alignSource=\"p0/stems/suno_bass.wav\" recStartSec=\"8.0\" recStartValid=\"1\" hasRec=\"1\"");

        auto plugin = loadPlugin (48000.0, 512);
        ASSERT_NE (plugin, nullptr);
        const auto state = hostStateFor (opened.build());
        plugin->setStateInformation (state.getData(), (int) state.getSize());
        // The save runs while A's home is still set, so the plug-in reads the files from A's
        // folder.
        plugin->getStateInformation (savedByA);
    }

    const auto blobA = pluginStateIn (savedByA);
    ASSERT_EQ (blobA.entries.size(), 2u) << "the recording and the stem (once, though referenced twice)";
    ASSERT_NE (blobA.find ("recording_p0.ogg"), nullptr);
    ASSERT_NE (blobA.find ("p0/stems/suno_bass.wav"), nullptr);
    EXPECT_EQ (blobA.find ("recording_p0.ogg")->data, take);
    EXPECT_EQ (blobA.find ("p0/stems/suno_bass.wav")->data, stem);

    {
        // Machine B: an empty home; the project brings its files along.
        ScopedDataHome home (machineB);
        auto plugin = loadPlugin (48000.0, 512);
        ASSERT_NE (plugin, nullptr);
        // The host's whole saved form goes in, and the restore writes the embedded files into B's
        // instance folder.
        plugin->setStateInformation (savedByA.getData(), (int) savedByA.getSize());

        const auto dir = instanceFolder (machineB);
        juce::MemoryBlock restoredTake, restoredStem;
        EXPECT_TRUE (dir.getChildFile ("recording_p0.ogg").loadFileAsData (restoredTake));
        EXPECT_TRUE (dir.getChildFile ("p0/stems/suno_bass.wav").loadFileAsData (restoredStem));
        EXPECT_EQ (restoredTake, take);
        EXPECT_EQ (restoredStem, stem);

        // Saved again on B, the plug-in state is the same, byte for byte.
        juce::MemoryBlock savedByB;
        plugin->getStateInformation (savedByB);
        const auto blobB = pluginStateIn (savedByB);
        EXPECT_EQ (blobB.build(), blobA.build());
    }

    machineA.deleteRecursively();
    machineB.deleteRecursively();
}

TEST (HostState, SavingAndRestoringReportNoChangeToTheHost)
{
    auto plugin = loadPlugin (48000.0, 512);
    ASSERT_NE (plugin, nullptr);

    // Found by its name. If several parameters match, the last one wins.
    juce::AudioProcessorParameter* stateRev = nullptr;
    for (auto* p : plugin->getParameters())
        if (p->getName (64) == "State")
            stateRev = p;

    ASSERT_NE (stateRev, nullptr);
    const auto before = stateRev->getValue();

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    plugin->setStateInformation (saved.getData(), (int) saved.getSize());
    plugin->getStateInformation (saved);

    EXPECT_EQ (stateRev->getValue(), before);
    // Nothing loaded names a file, so the save embeds none.
    EXPECT_EQ (pluginStateIn (saved).entries.size(), 0u);
}
