// A take survives every host save: with or without a window, armed before the transport
// starts, saved while it runs; restored elsewhere it comes back byte for byte, and two
// instances restored from one state keep their files apart.

#include "ProcessorInternals.h"
#include "core/UserFolders.h"
#include "plugin/InstanceFiles.h"
#include "plugin/PluginProcessor.h"

#include "ScriptedPlayHead.h"
#include "StateBlob.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

/** A processor in a host whose transport the test moves, signed in. */
struct Instance
{
    Instance()
    {
        processor.setPlayHead (&head);
        processor.prepareToPlay (rate, blockSize);
        ondtest::internals (processor).loggedIn = true;
    }

    ~Instance() { processor.setPlayHead (nullptr); }

    void runBlocks (int n) { ondtest::runNoiseBlocks (processor, head, random, rate, blockSize, n); }

    /** Presses Record and starts the host's transport at `startSec`. */
    void startTake (double startSec)
    {
        processor.pressRecord();
        head.seconds = startSec;
        head.ppq = startSec * 2.0;
        head.playing = true;
    }

    /** Records `blocks` blocks from host time `startSec` and stops with the Record button. */
    void recordTake (int blocks, double startSec)
    {
        startTake (startSec);
        runBlocks (blocks);
        processor.pressRecord();
        head.playing = false;
    }

    ondtest::StateBlob save()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        bool ok = false;
        auto blob = ondtest::StateBlob::parse (block, ok);
        EXPECT_TRUE (ok);
        return blob;
    }

    void restore (const ondtest::StateBlob& blob)
    {
        const auto block = blob.build();
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    juce::File take() const { return processor.partRecordingFile (0); }

    ondtest::ScriptedPlayHead head;
    OndalureAudioProcessor processor { ondtest::offlineAddresses() };
    juce::Random random { 7 };
};

std::unique_ptr<juce::XmlElement> firstPart (const ondtest::StateBlob& blob)
{
    auto root = juce::parseXML (blob.xml);
    auto* parts = root != nullptr ? root->getChildByName ("Parts") : nullptr;
    auto* part = parts != nullptr ? parts->getChildByName ("Part") : nullptr;
    return part != nullptr ? std::make_unique<juce::XmlElement> (*part) : nullptr;
}

juce::MemoryBlock bytesOf (const juce::File& f)
{
    juce::MemoryBlock data;
    f.loadFileAsData (data);
    return data;
}

/** The saved part refers to the take, which is embedded with the file's bytes. */
void expectTakeSaved (const ondtest::StateBlob& blob, const juce::File& take, double startSec)
{
    auto part = firstPart (blob);
    ASSERT_NE (part, nullptr);
    EXPECT_EQ (part->getStringAttribute ("recordingFile"), "recording_p0.ogg");
    EXPECT_EQ (part->getIntAttribute ("hasRec"), 1);
    EXPECT_EQ (part->getIntAttribute ("valid"), 1);
    EXPECT_EQ (part->getIntAttribute ("recStartValid"), 1);
    EXPECT_DOUBLE_EQ (part->getDoubleAttribute ("recStartSec"), startSec);

    ASSERT_TRUE (ond::isUsableRecording (take));
    auto* entry = blob.find ("recording_p0.ogg");
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->data, bytesOf (take));
}

/** A project saved by an instance that recorded `blocks` blocks from `startSec` and is gone since. */
struct SavedProject
{
    SavedProject (int blocks, double startSec)
    {
        Instance a;
        a.recordTake (blocks, startSec);
        state = a.save();
        take = bytesOf (a.take());
        instanceId = ondtest::internals (a.processor).instanceId;
    }

    ondtest::StateBlob state;
    juce::MemoryBlock take;
    juce::String instanceId;
};

/** Points the plug-in's data folder somewhere else for as long as it lives: another machine. */
struct OtherMachine
{
    OtherMachine() : previous (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}))
    {
        setenv ("XDG_DATA_HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~OtherMachine()
    {
        setenv ("XDG_DATA_HOME", previous.toRawUTF8(), 1);
        home.deleteRecursively();
    }

    juce::File home { juce::File::createTempFile ("other-machine") };
    juce::String previous;
};
} // namespace

TEST (TakeSave, AStoppedTakeIsSavedWithoutAWindow)
{
    Instance a;
    a.recordTake (300, 6.0);
    expectTakeSaved (a.save(), a.take(), 6.0);
}

TEST (TakeSave, ATakeArmedBeforeTheTransportStartsIsSavedOnceItRecords)
{
    Instance a;
    a.processor.pressRecord();
    a.save(); // armed, nothing recorded yet

    a.head.seconds = 4.0;
    a.head.playing = true;
    a.runBlocks (300);

    // The host stops its transport; the save closes the take it ended.
    a.head.playing = false;
    a.runBlocks (20);
    EXPECT_TRUE (ondtest::internals (a.processor).recorder.active.load());
    const auto blob = a.save();
    EXPECT_FALSE (ondtest::internals (a.processor).recorder.active.load());
    expectTakeSaved (blob, a.take(), 4.0);
}

TEST (TakeSave, ASaveDuringARunningTakeKeepsTheTakeAndKeepsRecording)
{
    Instance a;
    a.processor.pressRecord();
    a.head.seconds = 2.0;
    a.head.playing = true;
    a.runBlocks (400);

    const auto during = a.save();
    EXPECT_TRUE (ondtest::internals (a.processor).recorder.recording.load());
    EXPECT_NE (during.find ("recording_p0.ogg"), nullptr);
    a.processor.gcInstanceDir();
    EXPECT_TRUE (a.take().existsAsFile());

    a.runBlocks (100);
    EXPECT_EQ (ondtest::internals (a.processor).recorder.samplesWritten.load(), 500 * blockSize);
    a.processor.pressRecord();
    expectTakeSaved (a.save(), a.take(), 2.0);
}

TEST (TakeSave, CleanUpKeepsTheTakeNoPartRecordsYet)
{
    Instance a;
    a.recordTake (300, 0.0);
    const auto stray = a.processor.instanceDir().getChildFile ("p0/aligned/crop_x.wav");
    stray.create();

    a.processor.gcInstanceDir();
    EXPECT_TRUE (ond::isUsableRecording (a.take()));
    EXPECT_FALSE (stray.exists());
}

TEST (TakeSave, AMovedProjectBringsTheTakeBackByteForByte)
{
    const SavedProject project (300, 8.0);
    const auto& saved = project.state;
    const auto& original = project.take;

    OtherMachine machine;
    Instance b;
    b.restore (saved);

    EXPECT_TRUE (b.processor.instanceDir().isAChildOf (machine.home));
    EXPECT_EQ (b.processor.takeFile(), b.take());
    EXPECT_EQ (bytesOf (b.take()), original);
    EXPECT_DOUBLE_EQ (b.processor.takeStartSec(), 8.0);
    EXPECT_TRUE (ondtest::internals (b.processor).recStartValid.load());

    // Saved again without a window, the take is still in the state.
    expectTakeSaved (b.save(), b.take(), 8.0);
}

TEST (TakeSave, TwoInstancesRestoredFromOneStateKeepTheirFilesApart)
{
    const SavedProject project (300, 1.0);
    const auto& saved = project.state;
    const auto& original = project.take;

    Instance b, c;
    b.restore (saved);
    c.restore (saved);

    ASSERT_NE (ondtest::internals (b.processor).instanceId, ondtest::internals (c.processor).instanceId);
    EXPECT_NE (b.processor.instanceDir(), c.processor.instanceDir());
    EXPECT_EQ (bytesOf (b.take()), original);
    EXPECT_EQ (bytesOf (c.take()), original) << "the copy writes the embedded files into its own folder";
    EXPECT_EQ (c.processor.takeFile(), c.take());

    // Each records, saves and cleans up; the other's take is untouched.
    b.recordTake (200, 3.0);
    b.save();
    b.processor.gcInstanceDir();
    EXPECT_EQ (bytesOf (c.take()), original);

    const auto bTake = bytesOf (b.take());
    c.recordTake (250, 5.0);
    c.save();
    c.processor.gcInstanceDir();
    EXPECT_EQ (bytesOf (b.take()), bTake);
    expectTakeSaved (b.save(), b.take(), 3.0);
    expectTakeSaved (c.save(), c.take(), 5.0);
}

TEST (TakeSave, AnInstanceRestoringItsOwnStateKeepsItsIdentifier)
{
    Instance a;
    const auto id = ondtest::internals (a.processor).instanceId;
    a.restore (a.save());
    EXPECT_EQ (ondtest::internals (a.processor).instanceId, id);
}

TEST (TakeSave, AnotherProcessHoldingTheFolderMakesTheRestoreTakeItsOwnCopy)
{
    const SavedProject project (300, 1.0);
    const auto& saved = project.state;
    const auto& original = project.take;
    const auto& savedId = project.instanceId;

    // A second DAW (or a bridged plug-in process) has the same project open.
    const auto folder = ond::dataDir().getChildFile ("inst").getChildFile (savedId);
    juce::ChildProcess other;
    // It holds the lock in the very process it says "held" from, so killing it frees the lock.
    ASSERT_TRUE (other.start (juce::StringArray { "flock", "--nonblock", "--no-fork", folder.getFullPathName(),
                                                  "sh", "-c", "echo held; exec sleep 30" }));
    char said[5] = {};
    ASSERT_EQ (other.readProcessOutput (said, 4), 4) << "the other process took the lock";
    ASSERT_EQ (juce::String (said), "held");

    Instance b;
    b.restore (saved);
    other.kill();

    EXPECT_NE (ondtest::internals (b.processor).instanceId, savedId);
    EXPECT_EQ (bytesOf (b.take()), original) << "the restore writes its own copy of the files";
    EXPECT_EQ (b.processor.takeFile(), b.take());
}

TEST (TakeSave, TheFolderOfALiveInstanceIsLockedForOtherProcesses)
{
    Instance a;
    juce::ChildProcess probe;
    ASSERT_TRUE (probe.start (juce::StringArray { "flock", "--nonblock", "--conflict-exit-code", "7",
                                                  a.processor.instanceDir().getFullPathName(), "true" }));
    ASSERT_TRUE (probe.waitForProcessToFinish (5000));
    EXPECT_EQ (probe.getExitCode(), 7u);
}

TEST (TakeSave, ARestoreDuringATakeEndsTheTakeFirst)
{
    Instance a;
    a.startTake (2.0);
    a.runBlocks (1500);
    ASSERT_TRUE (ondtest::runMessageLoopUntil ([&a] { return a.take().getSize() > 0; })) << "the disk thread wrote some of it";
    const auto saved = a.save(); // the project as the host keeps it, mid-take
    ASSERT_NE (saved.find ("recording_p0.ogg"), nullptr);
    ASSERT_GT (saved.find ("recording_p0.ogg")->data.getSize(), 0u);
    a.runBlocks (800);

    // The host goes back to the saved project while the transport still runs.
    a.restore (saved);
    EXPECT_FALSE (ondtest::internals (a.processor).recorder.active.load());
    EXPECT_FALSE (ondtest::internals (a.processor).recorder.recording.load());
    EXPECT_FALSE (ondtest::internals (a.processor).armed.load());

    a.runBlocks (300);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    // The take is the saved project's, and the processor's idea of it is the file on disk.
    EXPECT_EQ (a.processor.takeFile(), a.take());
    EXPECT_EQ (bytesOf (a.take()), saved.find ("recording_p0.ogg")->data);
    EXPECT_DOUBLE_EQ (a.processor.takeStartSec(), 2.0);
    EXPECT_FALSE (ondtest::internals (a.processor).recorder.active.load()) << "no new take starts behind the user's back";

    // Recording again works and writes the part's own file.
    a.processor.pressRecord();
    a.runBlocks (300);
    a.processor.pressRecord();
    EXPECT_TRUE (ond::isUsableRecording (a.take()));
}

namespace
{
/** A restored part refers to `path` as its take: a file of the user's outside the instance folder. */
ondtest::StateBlob stateReferringTo (const juce::String& path)
{
    ondtest::StateBlob b;
    b.xml = ondtest::stateXml (ond::makeInstanceId(), 1, {},
                               "valid=\"1\" hasRec=\"1\" recStartValid=\"1\" recordingFile=\"" + path + "\"");
    return b;
}
} // namespace

TEST (TakeSave, RecordNeverDeletesAFileOutsideTheInstanceFolder)
{
    const auto outside = juce::File::createTempFile ("users-files");
    outside.createDirectory();
    const auto notes = outside.getChildFile ("notes.txt");

    Instance a;
    // Every instance folder lies at the same depth: the climb out of one is the climb out of all.
    const auto climbing = notes.getRelativePathFrom (a.processor.instanceDir());

    for (const auto& path : { notes.getFullPathName(), climbing })
    {
        SCOPED_TRACE (path);
        notes.replaceWithText (juce::String::repeatedString ("a note of the user's\n", 200));

        Instance b;
        b.restore (stateReferringTo (path));
        ASSERT_EQ (b.processor.takeFile(), notes) << "the state refers to the user's file";

        b.recordTake (300, 1.0);
        EXPECT_TRUE (notes.loadFileAsString().startsWith ("a note of the user's"));
        EXPECT_EQ (b.processor.takeFile(), b.take()) << "the new take is the part's own file";
        EXPECT_TRUE (ond::isUsableRecording (b.take()));
    }

    outside.deleteRecursively();
}

TEST (TakeSave, ClipIdentifiersOfTheVersionsStayTheTextTheyAre)
{
    Instance a;
    a.recordTake (300, 1.0);
    a.processor.partRecords()[0].generatedVersions = { "3f2a-clip-one", "", "/elsewhere/old-version.mp3" };

    auto part = firstPart (a.save());
    ASSERT_NE (part, nullptr);
    EXPECT_EQ (part->getStringAttribute ("generatedVersions"), "3f2a-clip-one\n\n/elsewhere/old-version.mp3");

    Instance b;
    b.restore (a.save());
    EXPECT_EQ (b.processor.partRecords()[0].generatedVersions,
               juce::StringArray ({ "3f2a-clip-one", "", "/elsewhere/old-version.mp3" }));
    EXPECT_EQ (ond::versionFile ("3f2a-clip-one"), juce::File());
}
