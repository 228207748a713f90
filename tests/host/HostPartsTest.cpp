// Two parts of a project in the plug-in's window: each keeps its take, version, stem and
// alignment through switches made with the window's buttons, a host save and a restore into
// a new instance on another machine, where the aligned stem plays host-synced again.

#include "HostDesk.h"
#include "HostProject.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

using namespace hosttest;

namespace
{
constexpr const char* projectId = "9a9a9a9a9a9a9a9a9a9a9a9a9a9a9a9a";
constexpr double rate = 48000.0, stemSeconds = 0.5;
constexpr int blockSize = 512;

/** A 48 kHz stereo WAV file of constant `level` (24-bit, so the value is exact). */
void writeLevel (const juce::File& file, float level)
{
    const auto length = (int) (stemSeconds * rate);
    juce::AudioBuffer<float> audio (2, length);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (audio.getWritePointer (ch), level, length);

    file.getParentDirectory().createDirectory();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, length);
}

/** Part n's attributes: its take starts at `start` seconds of host time. */
juce::String partAttributes (int n, double start)
{
    const auto p = juce::String (n);
    return "<Part valid=\"1\" hasRec=\"1\" recordingFile=\"recording_p" + p + ".ogg\" recStartSec=\""
           + juce::String (start) + "\" recStartValid=\"1\" generatedVersions=\"p" + p + "/out/version" + p
           + ".wav\" genIds=\"gen" + p + "\" stemIds=\"stem" + p + "\" loadedStemFile=\"p" + p + "/stems/drums" + p
           + ".wav\" loadedStemInstrument=\"Drums\" loadedStemVersion=\"0\" genSource=\"3\" alignedStemFile=\"p" + p
           + "/aligned/aligned_" + p + ".wav\" alignSource=\"p" + p + "/stems/drums" + p
           + ".wav\" alignStartSec=\"0\" alignLenSec=\"" + juce::String (stemSeconds) + "\" alignCacheKeys=\"0|L|Drums\" alignCacheAligned=\"p" + p + "/aligned/aligned_"
           + p + ".wav\" alignCacheNums=\"0.1|0.5|0|0|1\" prompt=\"part " + p + "\"/>";
}

/** Writes the files of both parts into `dir` and returns the host's state of the project. */
juce::MemoryBlock makeProject (const juce::File& dir)
{
    dir.createDirectory();
    juce::String xml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OndalureState instanceId=\"" + juce::String (projectId)
                      + "\" currentPartIdx=\"0\"><Parts>");

    for (int n : { 0, 1 })
    {
        const auto p = juce::String (n);
        dir.getChildFile ("recording_p" + p + ".ogg").replaceWithText (juce::String::repeatedString ("take" + p, 2000));
        writeLevel (dir.getChildFile ("p" + p + "/out/version" + p + ".wav"), 0.1f);
        writeLevel (dir.getChildFile ("p" + p + "/stems/drums" + p + ".wav"), n == 0 ? 0.5f : 0.25f);
        writeLevel (dir.getChildFile ("p" + p + "/aligned/aligned_" + p + ".wav"), n == 0 ? 0.5f : 0.25f);
        xml << partAttributes (n, n == 0 ? 1.0 : 3.0);
    }

    ondtest::StateBlob blob;
    blob.xml = xml + "</Parts></OndalureState>";
    return hostStateFor (blob.build());
}

/** The saved parts, as XML elements of the plug-in's state. */
std::unique_ptr<juce::XmlElement> savedState (const juce::MemoryBlock& hostState)
{
    return juce::parseXML (pluginStateIn (hostState).xml);
}

void expectPartsKept (const juce::MemoryBlock& hostState, const juce::File& dir)
{
    const auto state = savedState (hostState);
    ASSERT_NE (state, nullptr);
    const auto* parts = state->getChildByName ("Parts");
    ASSERT_NE (parts, nullptr);
    ASSERT_EQ (parts->getNumChildElements(), 2);

    for (int n : { 0, 1 })
    {
        SCOPED_TRACE (n);
        const auto p = juce::String (n);
        const auto* part = parts->getChildElement (n);
        EXPECT_EQ (part->getStringAttribute ("recordingFile"), "recording_p" + p + ".ogg");
        EXPECT_EQ (part->getStringAttribute ("generatedVersions"), "p" + p + "/out/version" + p + ".wav");
        EXPECT_EQ (part->getStringAttribute ("genIds"), "gen" + p);
        EXPECT_EQ (part->getStringAttribute ("stemIds"), "stem" + p);
        EXPECT_EQ (part->getStringAttribute ("loadedStemFile"), "p" + p + "/stems/drums" + p + ".wav");
        EXPECT_EQ (part->getStringAttribute ("alignedStemFile"), "p" + p + "/aligned/aligned_" + p + ".wav");
        EXPECT_EQ (part->getStringAttribute ("alignCacheKeys"), "0|L|Drums");
        EXPECT_EQ (part->getStringAttribute ("prompt"), "part " + p);
        EXPECT_DOUBLE_EQ (part->getDoubleAttribute ("recStartSec"), n == 0 ? 1.0 : 3.0);

        // Generated versions are only referenced by a save; the aligned stem is made again
        // from its source once the part is shown.
        for (const juce::String& file : { "recording_p" + p + ".ogg", "p" + p + "/aligned/aligned_" + p + ".wav",
                                          "p" + p + "/stems/drums" + p + ".wav" })
            EXPECT_TRUE (dir.getChildFile (file).existsAsFile()) << file;
    }
}

/** Where the host hears part 0's aligned stem when it plays from 0.5 s with silent input. */
juce::Range<int> heardFromHalfASecond (juce::AudioPluginInstance& plugin)
{
    ScriptedPlayHead head;
    head.sampleRate = rate;
    head.seconds = 0.5;
    head.playing = true;
    plugin.setPlayHead (&head);

    int first = -1, end = -1;
    juce::MidiBuffer midi;

    for (int b = 0; b < (int) (1.5 * rate) / blockSize; ++b)
    {
        juce::AudioBuffer<float> io (2, blockSize);
        io.clear();
        plugin.processBlock (io, midi);
        head.advance (blockSize, rate);

        for (int i = 0; i < blockSize; ++i)
            if (std::abs (io.getSample (1, i) - 0.5f) < 0.01f)
            {
                first = first < 0 ? b * blockSize + i : first;
                end = b * blockSize + i + 1;
            }
    }

    plugin.setPlayHead (nullptr);
    return { first, end };
}

/** The window's previous and next/new buttons. */
void clickNext (OpenWindow& w) { w.click (592, 50); }
void clickPrevious (OpenWindow& w) { w.click (488, 50); }

juce::MemoryBlock saveOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock component;
    plugin.getStateInformation (component);
    return component;
}
} // namespace

TEST (HostParts, EachPartKeepsItsWorkThroughSwitchesASaveAndAMoveToAnotherMachine)
{
    // Signed in (a signed-out window is covered by the sign-in panel), "Sync DAW playback" on.
    SignedInUser user;
    if (! user.ready())
        GTEST_SKIP() << "the local service did not start";

    ASSERT_TRUE (enableDawSync());

    const auto machineA = juce::File::createTempFile ("parts-a"), machineB = juce::File::createTempFile ("parts-b");
    juce::MemoryBlock savedByA;

    {
        ScopedDataHome home (machineA);
        const auto project = makeProject (instanceFolder (machineA, projectId));
        auto plugin = loadPlugin (rate, blockSize);
        ASSERT_NE (plugin, nullptr);
        plugin->setStateInformation (project.getData(), (int) project.getSize());

        OpenWindow window (*plugin);
        clickNext (window);
        clickPrevious (window);
        clickNext (window);
        savedByA = saveOf (*plugin);
        expectPartsKept (savedByA, instanceFolder (machineA, projectId));
        EXPECT_EQ (savedState (savedByA)->getIntAttribute ("currentPartIdx"), 1) << "the window switched parts";
    }

    {
        ScopedDataHome home (machineB);
        auto plugin = loadPlugin (rate, blockSize);
        ASSERT_NE (plugin, nullptr);
        plugin->setStateInformation (savedByA.getData(), (int) savedByA.getSize());

        {
            OpenWindow window (*plugin);
            clickPrevious (window);
            const auto savedByB = saveOf (*plugin);
            expectPartsKept (savedByB, instanceFolder (machineB, projectId));
            EXPECT_EQ (savedState (savedByB)->getIntAttribute ("currentPartIdx"), 0);
        }

        runHostFor (500); // the stems decode on the plug-in's worker pool
        const auto heard = heardFromHalfASecond (*plugin);
        // (The recreated stem fades in and out over 5 ms.)
        EXPECT_NEAR (heard.getStart(), 0.5 * rate, 0.006 * rate) << "the first part's stem enters at its take's start";
        EXPECT_NEAR (heard.getLength(), stemSeconds * rate, 0.012 * rate);
        plugin->releaseResources();
    }
    machineA.deleteRecursively();
    machineB.deleteRecursively();
}
