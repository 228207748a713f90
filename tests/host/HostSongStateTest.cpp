// A project the size of an album side through the built bundle: four parts of 3-minute songs,
// each with its take and twelve stems stored as the plug-in stores them (FLAC), 2.3 GB on disk.
// The host's save stays within the state budget and still carries every take; reopened on
// another machine it brings every take back byte for byte.

#include "PluginHost.h"
#include "HostProject.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <iostream>
#include <random>

using namespace hosttest;

namespace
{
constexpr const char* projectId = "50a950a950a950a950a950a950a950a9";
constexpr int numParts = 4;
constexpr double songSeconds = 180.0, stemRate = 48000.0;
constexpr size_t takeBytes = 3'500'000; // a 3-minute Ogg Vorbis take is a few megabytes
constexpr juce::int64 stateBudget = (juce::int64) 1 << 30;
const char* const instruments[] = { "Bass", "Drums", "Guitar", "Keys", "Strings", "Synth" };

/** Temporary folders that go, with everything in them, whatever way the test ends. */
struct Scratch
{
    juce::File machineA = juce::File::createTempFile ("song-machine-a");
    juce::File machineB = juce::File::createTempFile ("song-machine-b");

    ~Scratch()
    {
        machineA.deleteRecursively();
        machineB.deleteRecursively();
    }
};

juce::MemoryBlock randomBytes (size_t size, unsigned seed)
{
    juce::MemoryBlock block (size);
    std::mt19937_64 random (seed);
    auto* bytes = static_cast<juce::uint8*> (block.getData());

    for (size_t i = 0; i < size; i += sizeof (std::uint64_t))
    {
        const auto word = random();
        std::memcpy (bytes + i, &word, juce::jmin (sizeof (word), size - i));
    }

    return block;
}

/** A 3-minute 24-bit stereo FLAC file of noise: FLAC cannot shrink it much, so it is about
    as big as a stem of real music. */
bool writeNoiseStem (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (new juce::FileOutputStream (file), stemRate, 2, 24, {}, 0));

    if (writer == nullptr)
        return false;

    juce::Random random (7);
    juce::AudioBuffer<float> block (2, 1 << 16);
    const auto total = (int) (songSeconds * stemRate);

    for (int done = 0; done < total; done += block.getNumSamples())
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (ch, i, 0.18f * (2.0f * random.nextFloat() - 1.0f));

        if (! writer->writeFromAudioSampleBuffer (block, 0, juce::jmin (block.getNumSamples(), total - done)))
            return false;
    }

    return true;
}

juce::String stemPath (int part, int version, const char* instrument)
{
    return "p" + juce::String (part) + "/stems/v" + juce::String (version) + "_" + juce::String (instrument).toLowerCase() + ".flac";
}

/** Part `part` as the plug-in saves it after Play for Me: its take, two versions, the first
    version's bass loaded and aligned, and all twelve stems of both versions in its cache. */
juce::String partAttributes (int part)
{
    juce::StringArray keys, files;

    for (int version = 0; version < 2; ++version)
        for (auto* instrument : instruments)
        {
            keys.add (juce::String (version) + "|L|" + instrument);
            files.add (stemPath (part, version, instrument));
        }

    const auto bass = stemPath (part, 0, "Bass");
    return "valid=\"1\" hasRec=\"1\" recordingFile=\"recording_p" + juce::String (part) + ".ogg\" recStartSec=\""
           + juce::String (8.0 + part * 200.0) + "\" recStartValid=\"1\" generatedVersions=\"clip-" + juce::String (part)
           + "a&#10;clip-" + juce::String (part) + "b\" loadedStemFile=\"" + bass + "\" alignSource=\"" + bass
           + "\" loadedStemInstrument=\"Bass\" loadedStemVersion=\"0\" stemCacheKeys=\"" + keys.joinIntoString ("&#10;")
           + "\" stemCacheVals=\"" + files.joinIntoString ("&#10;") + "\"";
}

juce::String projectXml()
{
    juce::String xml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OndalureState instanceId=\"" + juce::String (projectId)
                      + "\" currentPartIdx=\"0\"><Parts>");

    for (int part = 0; part < numParts; ++part)
        xml << "<Part " << partAttributes (part) << "/>";

    return xml + "</Parts></OndalureState>";
}

juce::int64 folderBytes (const juce::File& folder)
{
    juce::int64 total = 0;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, true, "*"))
        total += f.getSize();

    return total;
}
} // namespace

TEST (HostSongState, FourPartsOfThreeMinuteSongsSaveWithinTheBudgetAndBringEveryTakeBack)
{
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto elapsed = [started] { return juce::String ((juce::Time::getMillisecondCounterHiRes() - started) / 1000.0, 1) + " s"; };
    Scratch scratch;
    std::vector<juce::MemoryBlock> takes;
    juce::MemoryBlock saved;

    {
        // Machine A: each part's take and its twelve stems in the instance folder.
        ScopedDataHome home (scratch.machineA);
        const auto dir = instanceFolder (scratch.machineA, projectId);
        const auto firstStem = dir.getChildFile (stemPath (0, 0, "Bass"));
        ASSERT_TRUE (writeNoiseStem (firstStem));

        for (int part = 0; part < numParts; ++part)
        {
            takes.push_back (randomBytes (takeBytes + (size_t) part * 1000, (unsigned) part + 1));
            ASSERT_TRUE (dir.getChildFile ("recording_p" + juce::String (part) + ".ogg").replaceWithData (takes.back().getData(), takes.back().getSize()));

            for (int version = 0; version < 2; ++version)
                for (auto* instrument : instruments)
                {
                    const auto stem = dir.getChildFile (stemPath (part, version, instrument));
                    stem.getParentDirectory().createDirectory();
                    ASSERT_TRUE (stem == firstStem || firstStem.copyFileTo (stem));
                }
        }

        const auto onDisk = folderBytes (dir);
        std::cout << "instance folder: " << juce::File::descriptionOfSizeInBytes (onDisk) << " (" << onDisk << " bytes), written in " << elapsed() << std::endl;
        EXPECT_GT (onDisk, (juce::int64) 2'200'000'000) << "four songs' takes and stems";

        ondtest::StateBlob opened;
        opened.xml = projectXml();
        auto plugin = loadPlugin (48000.0, 512);
        ASSERT_NE (plugin, nullptr);
        const auto state = hostStateFor (opened.build());
        plugin->setStateInformation (state.getData(), (int) state.getSize());
        plugin->getStateInformation (saved);
        std::cout << "host's save: " << saved.getSize() << " bytes, after " << elapsed() << std::endl;
    }

    {
        // The plug-in's own state, as the host keeps it (base64 in the host's XML).
        juce::MemoryBlock component;
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_TRUE (xml != nullptr && xml->getChildByName ("IComponent") != nullptr
                     && component.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText()));
        std::cout << "plug-in state: " << component.getSize() << " bytes" << std::endl;
        EXPECT_LE ((juce::int64) component.getSize(), stateBudget);

        bool parsed = false;
        const auto blob = ondtest::StateBlob::parse (component, parsed);
        ASSERT_TRUE (parsed);
        std::cout << blob.entries.size() << " files embedded" << std::endl;

        for (int part = 0; part < numParts; ++part)
        {
            const auto* take = blob.find ("recording_p" + juce::String (part) + ".ogg");
            ASSERT_NE (take, nullptr) << "part " << part + 1 << "'s take is embedded";
            EXPECT_EQ (take->data, takes[(size_t) part]) << "part " << part + 1 << "'s take";
        }
    }

    {
        // Machine B: an empty home; the takes come back from the saved project alone.
        ScopedDataHome home (scratch.machineB);
        auto plugin = loadPlugin (48000.0, 512);
        ASSERT_NE (plugin, nullptr);
        plugin->setStateInformation (saved.getData(), (int) saved.getSize());
        saved.reset();

        const auto dir = instanceFolder (scratch.machineB, projectId);

        for (int part = 0; part < numParts; ++part)
        {
            juce::MemoryBlock restored;
            EXPECT_TRUE (dir.getChildFile ("recording_p" + juce::String (part) + ".ogg").loadFileAsData (restored)) << "part " << part + 1;
            EXPECT_EQ (restored, takes[(size_t) part]) << "part " << part + 1 << "'s take, byte for byte";
        }
    }

    std::cout << "saved, checked and restored in " << elapsed() << std::endl;
}
