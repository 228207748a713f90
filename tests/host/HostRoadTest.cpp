// The project the in-process road of a take saved (recorded, generated, aligned, shifted and
// stretched, saved), reopened by a host that plays it without ever opening the plug-in's
// window: the adjusted stem must come out of the host timeline sample for sample.
//
// The road leaves in ONDALURE_ROAD_DIR: "state.bin" (the plug-in's component state),
// "road.json" ({"part", "recStartSec", "adjustedFile" relative to the instance folder,
// "sampleRate"}) and "adjusted.wav", the adjusted stem as the user made it. A save carries only
// the stem's source; the project reopens on another machine, where the plug-in makes the
// adjusted stem again from that source before the host can play it.

#include "PluginHost.h"
#include "HostProject.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace hosttest;

namespace
{
constexpr int blockSize = 512;
constexpr double bpm = 120.0;

/** What the road left behind. */
struct RoadOutput
{
    juce::MemoryBlock state;
    ondtest::StateBlob blob;
    juce::String instanceId, adjustedFile;
    juce::MemoryBlock adjusted;
    int part = 0;
    double recStartSec = 0.0, sampleRate = 0.0;
};

::testing::AssertionResult readRoad (RoadOutput& road)
{
    const juce::File dir (ONDALURE_ROAD_DIR);
    const auto stateFile = dir.getChildFile ("state.bin");

    if (! stateFile.existsAsFile())
        return ::testing::AssertionFailure() << stateFile.getFullPathName() << " is missing: run the road test first (Road.*)";

    bool ok = false;
    stateFile.loadFileAsData (road.state);
    road.blob = ondtest::StateBlob::parse (road.state, ok);

    if (! ok)
        return ::testing::AssertionFailure() << "state.bin is not a plug-in state";

    if (auto xml = juce::XmlDocument::parse (road.blob.xml))
        road.instanceId = xml->getStringAttribute ("instanceId");

    const auto json = juce::JSON::parse (dir.getChildFile ("road.json"));
    road.part = json["part"];
    road.recStartSec = json["recStartSec"];
    road.sampleRate = json["sampleRate"];
    road.adjustedFile = json["adjustedFile"].toString();

    if (road.instanceId.isEmpty() || road.adjustedFile.isEmpty() || road.sampleRate <= 0.0)
        return ::testing::AssertionFailure() << "road.json or the state's instance identifier is incomplete";

    if (! dir.getChildFile ("adjusted.wav").loadFileAsData (road.adjusted) || road.adjusted.isEmpty())
        return ::testing::AssertionFailure() << "adjusted.wav is missing beside state.bin";

    return ::testing::AssertionSuccess();
}

/** The part's XML element in the saved state. */
std::unique_ptr<juce::XmlElement> savedPart (const RoadOutput& road)
{
    auto xml = juce::XmlDocument::parse (road.blob.xml);
    auto* parts = xml != nullptr ? xml->getChildByName ("Parts") : nullptr;
    auto* part = parts != nullptr ? parts->getChildElement (road.part) : nullptr;
    return part != nullptr ? std::make_unique<juce::XmlElement> (*part) : nullptr;
}

/** Turns "Sync DAW playback" on for as long as it lives. */
struct ScopedDawSync
{
    ScopedDawSync()
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?><PROPERTIES><VALUE name="dawSync" val="1"/></PROPERTIES>)");
    }

    ~ScopedDawSync() { file.deleteFile(); }

    const juce::File file = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}))
                                .getChildFile ("Ondalure/Ondalure.settings");
};

/** A temporary folder deleted with it. */
struct ScopedFolder
{
    ScopedFolder() { folder.createDirectory(); }
    ~ScopedFolder() { folder.deleteRecursively(); }

    const juce::File folder = juce::File::createTempFile ("road-machine");
};

/** Plays the host timeline from host sample `from` for `numBlocks` blocks with silent input,
    the transport moving, and returns what the plug-in put out.
*/
juce::AudioBuffer<float> play (juce::AudioPluginInstance& plugin, double rate, juce::int64 from, int numBlocks)
{
    ScriptedPlayHead head;
    head.sampleRate = rate;
    head.bpm = bpm;
    head.playing = true;
    plugin.setPlayHead (&head);

    juce::AudioBuffer<float> all (2, numBlocks * blockSize);
    juce::MidiBuffer midi;

    for (int b = 0; b < numBlocks; ++b)
    {
        // Each block's time from its first sample, so the host's time in samples is exact.
        head.seconds = (double) (from + (juce::int64) b * blockSize) / rate;
        head.ppq = head.seconds * bpm / 60.0;

        juce::AudioBuffer<float> io (2, blockSize);
        io.clear();
        plugin.processBlock (io, midi);

        for (int ch = 0; ch < 2; ++ch)
            all.copyFrom (ch, b * blockSize, io, ch, 0, blockSize);
    }

    plugin.setPlayHead (nullptr);
    return all;
}

/** Waits up to ten seconds for the plug-in's pool to decode the stem: until a block played
    from host sample `at`, where the stem sounds, is no longer silent.
*/
bool stemArrives (juce::AudioPluginInstance& plugin, double rate, juce::int64 at)
{
    for (const auto end = juce::Time::getMillisecondCounter() + 10000; juce::Time::getMillisecondCounter() < end;)
    {
        if (play (plugin, rate, at, 1).getMagnitude (0, blockSize) > 0.0f)
            return true;

        juce::Thread::sleep (20);
    }

    return false;
}
} // namespace

TEST (HostRoad, AReopenedRoadPlaysItsAdjustedStemSampleExact)
{
    RoadOutput road;
    ASSERT_TRUE (readRoad (road));

    const auto part = savedPart (road);
    ASSERT_NE (part, nullptr) << "the state has no part " << road.part;
    EXPECT_EQ (part->getStringAttribute ("alignAdjustedFile"), road.adjustedFile);
    EXPECT_TRUE (part->getBoolAttribute ("recStartValid"));
    EXPECT_DOUBLE_EQ (part->getDoubleAttribute ("recStartSec"), road.recStartSec);

    // Another machine: everything comes from the state.
    ScopedFolder machine;
    ScopedDataHome home (machine.folder);
    ScopedDawSync sync;
    const auto dir = instanceFolder (machine.folder, road.instanceId);
    const auto adjustedFile = dir.getChildFile (road.adjustedFile);

    const auto rate = road.sampleRate;
    auto plugin = loadPlugin (rate, blockSize);
    ASSERT_NE (plugin, nullptr);
    const auto hostState = hostStateFor (road.state);
    plugin->setStateInformation (hostState.getData(), (int) hostState.getSize());

    // The restore wrote every embedded file back as saved.
    for (auto& entry : road.blob.entries)
    {
        juce::MemoryBlock restored;
        EXPECT_TRUE (dir.getChildFile (entry.path).loadFileAsData (restored)) << entry.path;
        EXPECT_TRUE (restored == entry.data) << entry.path << " differs from its embedded entry";
    }

    // The stem as the user made it, at the project's rate.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (
        std::make_unique<juce::MemoryInputStream> (road.adjusted, false)));
    ASSERT_NE (reader, nullptr) << "the adjusted stem is not readable audio";
    ASSERT_EQ (reader->sampleRate, rate) << "the adjusted stem is at " << reader->sampleRate << " Hz and the project at "
                                         << rate << " Hz: a comparison sample for sample needs them equal";
    ASSERT_GT (reader->lengthInSamples, 0);
    const auto length = (int) reader->lengthInSamples;
    const auto channels = (int) reader->numChannels;
    juce::AudioBuffer<float> expected (channels, length);
    reader->read (&expected, 0, length, 0, true, true);

    int audible = 0;
    while (audible < length && expected.getMagnitude (audible, 1) == 0.0f)
        ++audible;

    ASSERT_LT (audible, length) << "the adjusted stem is silent";

    const auto start = (juce::int64) std::llround (road.recStartSec * rate);
    ASSERT_TRUE (stemArrives (*plugin, rate, start + audible)) << "the host never played the adjusted stem";

    // Made again in the part's own folder, the same audio as the user's.
    std::unique_ptr<juce::AudioFormatReader> remade (formats.createReaderFor (adjustedFile));
    ASSERT_NE (remade, nullptr) << adjustedFile.getFullPathName() << " was not made again";
    ASSERT_EQ (remade->lengthInSamples, reader->lengthInSamples);
    juce::AudioBuffer<float> remadeAudio (channels, length);
    remade->read (&remadeAudio, 0, length, 0, true, true);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (remadeAudio.getSample (ch, i), expected.getSample (ch, i)) << "the stem made again differs at channel "
                                                                                  << ch << ", sample " << i;

    // The timeline from a second before the take (VST3 has no time before zero) to half a
    // second after the stem's end.
    // The test renders as fast as the machine goes, which a host does only as an offline render.
    const auto from = juce::jmax ((juce::int64) 0, start - (juce::int64) rate);
    const auto total = (start - from) + length + (juce::int64) (rate / 2);
    plugin->setNonRealtime (true);
    const auto out = play (*plugin, rate, from, (int) ((total + blockSize - 1) / blockSize));

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int n = 0; n < out.getNumSamples(); ++n)
        {
            const auto i = from + n - start;
            const auto want = i >= 0 && i < length ? expected.getSample (juce::jmin (ch, channels - 1), (int) i) : 0.0f;
            const auto got = out.getSample (ch, n);

            ASSERT_NEAR (got, want, 1e-6) << "channel " << ch << ", host sample " << from + n << " (stem sample " << i
                                          << " of " << length << "; the take starts at host sample " << start << ")";
        }
    }

    plugin->releaseResources();
}
