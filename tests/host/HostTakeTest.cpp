// A take through the built bundle as a user makes it: signed in, Record clicked in the
// window, the host's transport running on its audio thread, the project saved by the host.
// Whatever the window does meanwhile, the take stays in the instance folder and in the state,
// and comes back byte for byte in another instance on another "machine".

#include "HostDesk.h"
#include "HostProject.h"

#include <gtest/gtest.h>

using namespace hosttest;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr const char* projectId = "7a4e0000c0ffee00000000000000beef";
const juce::Rectangle<int> recordingWaveform { 42, 126, 996, 94 };

juce::File dataHome()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}));
}

/** The plug-in loaded, opened on the project `projectId` (one empty part), its audio running. */
struct Session
{
    explicit Session (double sampleRate = rate, const juce::String& id = projectId)
        : plugin (loadPlugin (sampleRate, blockSize))
    {
        if (plugin == nullptr)
            return;

        ondtest::StateBlob project;
        project.xml = ondtest::stateXml (id, 1, "currentPartIdx=\"0\"", "valid=\"0\"");
        restore (hostStateFor (project.build()));
        audio = std::make_unique<HostAudio> (*plugin, sampleRate, blockSize);
    }

    ~Session()
    {
        audio.reset();
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    juce::MemoryBlock save()
    {
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        return state;
    }

    void restore (const juce::MemoryBlock& state)
    {
        plugin->setStateInformation (state.getData(), (int) state.getSize());
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<HostAudio> audio;
};

juce::MemoryBlock bytesOf (const juce::File& f)
{
    juce::MemoryBlock data;
    f.loadFileAsData (data);
    return data;
}

/** The state refers to the take on disk and holds its bytes. */
void expectTakeIn (const juce::MemoryBlock& hostState, const juce::File& take)
{
    const auto blob = pluginStateIn (hostState);
    auto root = juce::parseXML (blob.xml);
    ASSERT_NE (root, nullptr);
    auto* part = root->getChildByName ("Parts")->getChildByName ("Part");
    ASSERT_NE (part, nullptr);
    EXPECT_EQ (part->getStringAttribute ("recordingFile"), "recording_p0.ogg");
    EXPECT_EQ (part->getIntAttribute ("hasRec"), 1);
    EXPECT_EQ (part->getIntAttribute ("recStartValid"), 1);

    ASSERT_TRUE (take.existsAsFile()) << "the take is still in the instance folder";
    EXPECT_GT (take.getSize(), 2048);
    const auto* entry = blob.find ("recording_p0.ogg");
    ASSERT_NE (entry, nullptr) << "the take is embedded";
    EXPECT_EQ (entry->data, bytesOf (take));
}

/** Restores `hostState` on another machine: the take comes back byte for byte and its
    waveform shows in the window, where an instance without a take shows none.
*/
void expectRestoredElsewhere (const juce::MemoryBlock& hostState, const juce::MemoryBlock& take)
{
    const auto machine = juce::File::createTempFile ("moved-project");
    {
        ScopedDataHome home (machine);

        juce::Image empty;
        {
            Session fresh (rate, "0000000000000000000000000000e111");
            OpenWindow window (*fresh.plugin);
            empty = window.grab (recordingWaveform);
        }

        Session moved;
        moved.restore (hostState);
        EXPECT_EQ (bytesOf (instanceFolder (machine, projectId).getChildFile ("recording_p0.ogg")), take);

        OpenWindow window (*moved.plugin);
        EXPECT_TRUE (runHostUntil ([&] { return differingPixels (window.grab (recordingWaveform), empty) > 500; }, 5000))
            << "the restored take's waveform is drawn";
    }
    machine.deleteRecursively();
}

class HostTake : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! user.ready())
            GTEST_SKIP() << "the local service did not start";
    }

    static juce::File take() { return instanceFolder (dataHome(), projectId).getChildFile ("recording_p0.ogg"); }

    SignedInUser user;
};
} // namespace

TEST_F (HostTake, RecordedWithTheWindowOpenItSurvivesSavesDuringAndAfterTheTake)
{
    juce::MemoryBlock saved, takeBytes;

    {
        Session session;
        ASSERT_NE (session.plugin, nullptr);
        OpenWindow window (*session.plugin);
        ASSERT_TRUE (window.clickRecordUntil ([] { return take().existsAsFile(); })) << "Record armed a take";

        session.audio->play (12.0, 2.0);

        // A save while the take runs keeps it, and the take goes on.
        const auto during = session.save();
        EXPECT_NE (pluginStateIn (during).find ("recording_p0.ogg"), nullptr);
        const auto sizeAtSave = take().getSize();
        session.audio->play (session.audio->now(), 2.0);
        EXPECT_GT (take().getSize(), sizeAtSave);

        session.audio->stop();
        saved = session.save();
        expectTakeIn (saved, take());
        takeBytes = bytesOf (take());
    }

    // The project moves to another machine (this instance is gone, as after closing it).
    expectRestoredElsewhere (saved, takeBytes);
}

TEST_F (HostTake, TheWindowClosedBeforeTheSave)
{
    juce::MemoryBlock saved, takeBytes;

    {
        Session session;
        ASSERT_NE (session.plugin, nullptr);

        {
            OpenWindow window (*session.plugin);
            ASSERT_TRUE (window.clickRecordUntil ([] { return take().existsAsFile(); }));
            session.audio->play (5.0, 3.0);
            session.audio->stop();
        }

        saved = session.save();
        expectTakeIn (saved, take());
        takeBytes = bytesOf (take());
    }

    expectRestoredElsewhere (saved, takeBytes);
}

TEST_F (HostTake, TheWindowClosedAfterArmingBeforeTheTransportStarts)
{
    juce::MemoryBlock saved, takeBytes;

    {
        Session session;
        ASSERT_NE (session.plugin, nullptr);

        {
            OpenWindow window (*session.plugin);
            ASSERT_TRUE (window.clickRecordUntil ([] { return take().existsAsFile(); }));
        }

        session.audio->play (30.0, 3.0);
        session.audio->stop();

        saved = session.save();
        expectTakeIn (saved, take());
        takeBytes = bytesOf (take());
    }

    expectRestoredElsewhere (saved, takeBytes);
}

TEST_F (HostTake, TwoInstancesRestoredFromOneStateKeepTheirFilesApart)
{
    // A project whose part holds a stem and no take yet, opened twice in one host (a
    // duplicated track).
    ondtest::StateBlob project;
    project.xml = ondtest::stateXml (projectId, 1, "currentPartIdx=\"0\"", "valid=\"1\" loadedStemFile=\"p0/stems/suno_bass.wav\"");
    juce::MemoryBlock stem (60000);
    juce::Random (5).fillBitsRandomly (stem.getData(), stem.getSize());
    project.entries.push_back ({ "p0/stems/suno_bass.wav", stem, {} });
    const auto projectState = hostStateFor (project.build());

    Session first, second;
    ASSERT_NE (first.plugin, nullptr);
    ASSERT_NE (second.plugin, nullptr);
    first.restore (projectState);
    second.restore (projectState);

    auto folderOf = [] (Session& s)
    {
        auto root = juce::parseXML (pluginStateIn (s.save()).xml);
        return instanceFolder (dataHome(), root->getStringAttribute ("instanceId"));
    };

    const auto firstFolder = folderOf (first), secondFolder = folderOf (second);
    ASSERT_NE (firstFolder, secondFolder) << "the copy has a folder of its own";
    EXPECT_EQ (bytesOf (secondFolder.getChildFile ("p0/stems/suno_bass.wav")), stem) << "with its own copy of the files";

    // Each records, saves with its window open (which cleans its folder up) and leaves the
    // other's files as they were.
    for (auto [recorder, folder, otherFolder] : { std::tuple { &first, firstFolder, secondFolder },
                                                  std::tuple { &second, secondFolder, firstFolder } })
    {
        juce::StringArray before;
        for (auto& f : otherFolder.findChildFiles (juce::File::findFiles, true))
            before.add (f.getFullPathName() + " " + juce::String (bytesOf (f).toBase64Encoding().hashCode64()));

        OpenWindow window (*recorder->plugin);
        const auto take = folder.getChildFile ("recording_p0.ogg");
        ASSERT_TRUE (window.clickRecordUntil ([&] { return take.existsAsFile(); }));
        recorder->audio->play (50.0, 2.0);
        recorder->audio->stop();
        expectTakeIn (recorder->save(), take);

        juce::StringArray after;
        for (auto& f : otherFolder.findChildFiles (juce::File::findFiles, true))
            after.add (f.getFullPathName() + " " + juce::String (bytesOf (f).toBase64Encoding().hashCode64()));

        EXPECT_EQ (after, before) << "the other instance's files are untouched";
        EXPECT_EQ (bytesOf (folder.getChildFile ("p0/stems/suno_bass.wav")), stem);
    }
}

TEST_F (HostTake, ATakeTheEncoderOrTheFolderRefusesLocksNothing)
{
    // The press was taken: the part names its take file, which holds nothing.
    auto pressTaken = [] (Session& s)
    {
        auto root = juce::parseXML (pluginStateIn (s.save()).xml);
        auto* part = root->getChildByName ("Parts")->getChildByName ("Part");
        return part->getStringAttribute ("recordingFile").endsWith ("recording_p0.ogg") && part->getIntAttribute ("hasRec") == 0;
    };

    {
        // 384 kHz: the Ogg Vorbis encoder refuses the rate, nothing is armed.
        Session session (384000.0);
        ASSERT_NE (session.plugin, nullptr);
        OpenWindow window (*session.plugin);
        ASSERT_TRUE (window.clickRecordUntil ([&] { return pressTaken (session); }));
        session.audio->play (0.0, 1.0);
        session.audio->stop();
        EXPECT_FALSE (take().exists());
        EXPECT_EQ (pluginStateIn (session.save()).entries.size(), 0u);
    }

    {
        // An instance folder that cannot be written: a file stands where it should be.
        const auto folder = instanceFolder (dataHome(), projectId);
        folder.deleteRecursively();
        folder.replaceWithText ("in the way");

        Session session;
        ASSERT_NE (session.plugin, nullptr);
        OpenWindow window (*session.plugin);
        ASSERT_TRUE (window.clickRecordUntil ([&] { return pressTaken (session); }));
        session.audio->play (0.0, 1.0);
        session.audio->stop();
        EXPECT_EQ (pluginStateIn (session.save()).entries.size(), 0u);

        // The folder is usable again: Record still works, the next take records.
        folder.deleteFile();
        ASSERT_TRUE (window.clickRecordUntil ([] { return take().existsAsFile(); })) << "Record still works";
        session.audio->play (2.0, 2.0);
        session.audio->stop();
        expectTakeIn (session.save(), take());
    }
}
