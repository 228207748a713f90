/*
 * Tests instance identity and file housekeeping: the form of makeInstanceId, a new processor's
 * single part and its own folder under "inst", recording file names, relPath, relArr and absArr
 * converting between absolute paths and paths under an instance folder, and
 * deleteUnreferencedAudio. The InstanceGarbage fixture makes a temporary folder and writes
 * placeholder files into it, then checks which audio files survive given what the parts refer to.
 */
#include "ProcessorInternals.h"
#include "plugin/InstanceFiles.h"

#include "TestEnvironment.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

using namespace ond;

// The id is a version 4 UUID without dashes: in the dashed form the version digit and the variant
// digit fall at 12 and 16 once the dashes are gone; 50 random ids are checked.
TEST (InstanceId, IsAVersion4UuidInLowerCaseHex)
{
    for (int i = 0; i < 50; ++i)
    {
        const auto id = makeInstanceId();
        ASSERT_EQ (id.length(), 32);
        EXPECT_TRUE (id.containsOnly ("0123456789abcdef")) << id;
        EXPECT_EQ (id[12], '4') << id;
        EXPECT_TRUE (juce::String ("89ab").containsChar (id[16])) << id;
    }
}

TEST (InstanceId, NewProcessorHasOnePartAndItsOwnFolder)
{
    OndalureAudioProcessor a { ondtest::offlineAddresses() }, b { ondtest::offlineAddresses() };

    EXPECT_EQ (a.partRecords().size(), 1u);
    EXPECT_EQ (a.currentPart(), 0);
    EXPECT_FALSE (a.partRecords()[0].valid);
    EXPECT_NE (ondtest::internals (a).instanceId, ondtest::internals (b).instanceId);
    EXPECT_TRUE (a.instanceDir().isDirectory());
    EXPECT_EQ (a.instanceDir().getFileName(), ondtest::internals (a).instanceId);
    EXPECT_EQ (a.instanceDir().getParentDirectory().getFileName(), "inst");
}

TEST (InstanceId, PartRecordingFileNames)
{
    OndalureAudioProcessor p { ondtest::offlineAddresses() };
    EXPECT_EQ (p.partRecordingFile (0).getFileName(), "recording_p0.ogg");
    EXPECT_EQ (p.partRecordingFile (12).getFileName(), "recording_p12.ogg");
    // A negative index is not rejected; it just appears in the name.
    EXPECT_EQ (p.partRecordingFile (-1).getFileName(), "recording_p-1.ogg");
    EXPECT_EQ (p.partRecordingFile (3).getParentDirectory(), p.instanceDir());
}

TEST (StatePaths, RelPath)
{
    const juce::File base ("/tmp/ondalure-base");

    EXPECT_EQ (relPath (base.getChildFile ("p0/aligned/aligned_x.wav"), base), "p0/aligned/aligned_x.wav");
    EXPECT_EQ (relPath (juce::File ("/elsewhere/x.wav"), base), "/elsewhere/x.wav");
    EXPECT_EQ (relPath (juce::File(), base), "");
    // A path whose text starts with the base but lies in a sibling folder stays absolute, so the
    // prefix must end on a folder boundary.
    EXPECT_EQ (relPath (juce::File ("/tmp/ondalure-base-other/x.wav"), base), "/tmp/ondalure-base-other/x.wav");
}

TEST (StatePaths, RelArrKeepsEmptyEntriesAndAbsArrRestoresThem)
{
    const juce::File base ("/tmp/ondalure-base");
    const juce::StringArray list { base.getChildFile ("a.wav").getFullPathName(), "", "/tmp/b.wav" };

    // Entries are joined with newlines, and an empty entry stays an empty line so the count
    // survives the round trip.
    const auto text = relArr (list, base);
    EXPECT_EQ (text, "a.wav\n\n/tmp/b.wav");

    const auto back = absArr (text, base);
    ASSERT_EQ (back.size(), 3);
    EXPECT_EQ (back[0], base.getChildFile ("a.wav").getFullPathName());
    EXPECT_EQ (back[1], "");
    EXPECT_EQ (back[2], "/tmp/b.wav");
}

TEST (StatePaths, AbsArrReadsCrLfAndHomePaths)
{
    const juce::File base ("/tmp/ondalure-base");
    // Lines end in CR LF as well as LF, and a leading "~/" resolves against the user's home
    // folder.
    const auto back = absArr ("x/y.wav\r\n~/z.wav", base);

    ASSERT_EQ (back.size(), 2);
    EXPECT_EQ (back[0], base.getChildFile ("x/y.wav").getFullPathName());
    EXPECT_EQ (back[1], juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("z.wav").getFullPathName());
}

class InstanceGarbage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = juce::File::createTempFile ("ondalure-gc");
        dir.createDirectory();
    }

    void TearDown() override { dir.deleteRecursively(); }

    juce::File make (const juce::String& relative)
    {
        auto f = dir.getChildFile (relative);
        f.getParentDirectory().createDirectory();
        // Only the name and extension matter to the housekeeping, so each file holds a single
        // character.
        f.replaceWithText ("x");
        return f;
    }

    juce::File dir;
};

TEST_F (InstanceGarbage, DeletesOnlyUnreferencedAudio)
{
    auto rec = make ("recording_p0.ogg");
    auto json = make ("p0/out/cover_clip.json");
    auto crop = make ("p1/aligned/crop_x.wav");
    auto version = make ("p0/out/song_a.mp3");
    auto cached = make ("p0/stems/suno_bass.flac");
    auto upperUnref = make ("p0/aligned/x Standard.WAV");
    auto upperRef = make ("p0/aligned/y Standard.WAV");

    std::vector<UiSession> parts (2);
    parts[0].recordingFile = rec;
    // An empty entry among the generated versions is allowed alongside a real path.
    parts[0].generatedVersions = { "", version.getFullPathName() };
    parts[1].stemCacheVals = { cached.getFullPathName() };
    parts[1].bottomFile = upperRef;

    // Referenced are the recording, a generated version, a cached stem and bottomFile; the
    // upper-case ".WAV" files show the extension test ignores case.
    deleteUnreferencedAudio (dir, parts);

    EXPECT_TRUE (rec.existsAsFile());
    EXPECT_TRUE (json.existsAsFile());
    EXPECT_TRUE (version.existsAsFile());
    EXPECT_TRUE (cached.existsAsFile());
    EXPECT_TRUE (upperRef.existsAsFile());
    EXPECT_FALSE (crop.existsAsFile());
    EXPECT_FALSE (upperUnref.existsAsFile());
    EXPECT_TRUE (crop.getParentDirectory().isDirectory()) << "folders are never removed";
}

TEST_F (InstanceGarbage, NothingReferencedDeletesEveryAudioFileOnly)
{
    juce::Array<juce::File> audio;
    for (auto name : { "a.ogg", "p0/b.mp3", "p0/c.wav", "p1/d.flac", "p2/e.m4a", "p3/f.aiff" })
        audio.add (make (name));

    auto json = make ("p0/stems/stem_cache.json");
    auto text = make ("notes.txt");

    // One part that refers to nothing: every audio extension goes, while .json and .txt files
    // stay.
    deleteUnreferencedAudio (dir, std::vector<UiSession> (1));

    for (auto& f : audio)
        EXPECT_FALSE (f.existsAsFile()) << f.getFullPathName();

    EXPECT_TRUE (json.existsAsFile());
    EXPECT_TRUE (text.existsAsFile());
}

TEST_F (InstanceGarbage, MissingFolderIsIgnored)
{
    // A missing folder is neither an error nor created.
    deleteUnreferencedAudio (dir.getChildFile ("missing"), std::vector<UiSession> (1));
    EXPECT_FALSE (dir.getChildFile ("missing").exists());
}

TEST_F (InstanceGarbage, KeepsFilesDraggedIntoTheHost)
{
    // The host refers to a dropped file by its path; no part does.
    auto dropped = make ("dragged/p0/Bass V1 Standard.wav");
    // Only a "dragged" folder at the top of the instance folder is kept; the same name inside a
    // part's folder is not.
    auto lookalike = make ("p0/dragged/Bass V1 Standard.wav");

    deleteUnreferencedAudio (dir, std::vector<UiSession> (1));

    EXPECT_TRUE (dropped.existsAsFile());
    EXPECT_FALSE (lookalike.existsAsFile()) << "only the instance's own drag folder is kept";
}
