/*
 * Checks the side files a generation leaves in a part's output folder: the cover clip record,
 * which ties a clip id to the recording's modification time in milliseconds, and the list of clip
 * ids. The cover clip is offered for reuse only while the recorded time still matches the take.
 * Each test gets a temporary folder holding the output folder and a recording path, and the folder
 * is removed afterwards. The last test writes under a file size limit and expects the write to
 * fail without touching the earlier file or leaving temporaries.
 */
#include "stems/GenerationFiles.h"
#include "stems/VocalProbe.h"

#include "FileSizeLimit.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
struct GenerationFilesFixture : ::testing::Test
{
    // Removing the whole temporary folder also clears anything a failed write left beside the side
    // files.
    ~GenerationFilesFixture() override { folder.deleteRecursively(); }

    juce::File folder = juce::File::createTempFile ("genfiles");
    juce::File out = folder.getChildFile ("p0/out");
    juce::File recording = folder.getChildFile ("recording_p0.ogg");
};
} // namespace

TEST_F (GenerationFilesFixture, CoverClipIsValidJsonForAnyIdAndMatchesOnlyTheSameTake)
{
    recording.getParentDirectory().createDirectory();
    // 4000 characters give the take real content, so its modification time is nonzero and the
    // reuse check has something to match.
    recording.replaceWithText (juce::String::repeatedString ("x", 4000));
    const auto mod = ond::GenerationFiles::modificationMs (recording);
    ASSERT_GT (mod, 0);

    // A quote, a backslash and a newline must survive JSON escaping, both through a plain parse
    // and through reusableCoverClip.
    for (const juce::String id : { "clip-1", "a\"quote", "back\\slash", "line\nbreak" })
    {
        ASSERT_TRUE (ond::GenerationFiles::writeCoverClip (out, id, mod));
        const auto parsed = juce::JSON::parse (out.getChildFile ("cover_clip.json").loadFileAsString());
        EXPECT_EQ (parsed["id"].toString(), id);
        EXPECT_EQ (ond::GenerationFiles::reusableCoverClip (out, recording), id);
    }

    // One millisecond off is enough to count as another take, so nothing is reused.
    ASSERT_TRUE (ond::GenerationFiles::writeCoverClip (out, "clip-1", mod - 1));
    EXPECT_EQ (ond::GenerationFiles::reusableCoverClip (out, recording), "") << "another take";

    // The one-line form written by earlier versions still reads.
    out.getChildFile ("cover_clip.json").replaceWithText ("{\"id\":\"old-clip\",\"recMod\":" + juce::String (mod) + "}");
    EXPECT_EQ (ond::GenerationFiles::reusableCoverClip (out, recording), "old-clip");

    // Empty text, text that is not JSON, an empty id with a zero time, and an array instead of an
    // object must all give no clip.
    for (const char* broken : { "", "not json", "{\"id\":\"\",\"recMod\":0}", "[1,2]" })
    {
        out.getChildFile ("cover_clip.json").replaceWithText (broken);
        EXPECT_EQ (ond::GenerationFiles::reusableCoverClip (out, recording), "") << broken;
    }

    ASSERT_TRUE (ond::GenerationFiles::writeCoverClip (out, "clip-1", mod));
    // With the take gone, modificationMs gives 0, which matches no record.
    recording.deleteFile();
    EXPECT_EQ (ond::GenerationFiles::reusableCoverClip (out, recording), "") << "no take, nothing to reuse";
    EXPECT_EQ (ond::GenerationFiles::modificationMs (recording), 0);
}

TEST_F (GenerationFilesFixture, ClipIdsListEveryFileInOrder)
{
    // The middle entry has no "clip", so it keeps its place as an empty string and index i of
    // clip_ids.json still lines up with file i.
    const auto files = juce::JSON::parse (R"([{"version": 1, "clip": "c-1"}, {"version": 0}, {"version": 0, "clip": "c-0"}])");
    ASSERT_TRUE (ond::GenerationFiles::writeClipIds (out, files));

    const auto ids = juce::JSON::parse (out.getChildFile ("clip_ids.json").loadFileAsString());
    ASSERT_TRUE (ids.isArray());
    // juce::JSON::toString with allOnOneLine set gives the compact form compared here.
    EXPECT_EQ (juce::JSON::toString (ids, true), R"(["c-1", "", "c-0"])");
}

TEST_F (GenerationFilesFixture, ADiskTooFullForASideFileOrTheProbeIsAFailureAndKeepsWhatWasThere)
{
    const auto cover = out.getChildFile ("cover_clip.json");
    ASSERT_TRUE (ond::GenerationFiles::writeCoverClip (out, "the clip before", 1));
    const auto before = cover.loadFileAsString();

    const auto take = ondtest::writeSineWav (folder.getChildFile ("take.wav"), 44100.0, 20.0);
    const auto probe = folder.getChildFile ("probe.wav");

    {
        // A 24 byte limit leaves no room for a 200 character id, so this write must report
        // failure.
        const ondtest::FileSizeLimit full (24);
        ASSERT_TRUE (full.isApplied());
        EXPECT_FALSE (ond::GenerationFiles::writeCoverClip (out, juce::String::repeatedString ("c", 200), 2));
    }

    {
        const ondtest::FileSizeLimit full (16 * 1024);
        // The probe of a 20 s take is expected to need more than 16 KiB, so a write under this
        // limit is cut short and must be reported as failed.
        EXPECT_FALSE (ond::VocalProbe::write (take, probe)) << "a probe cut short is no probe";
    }

    // The failed write must leave the earlier record byte for byte.
    EXPECT_EQ (cover.loadFileAsString(), before);
    // The wildcard ".*" matches only names that start with a dot, so cover_clip.json is not
    // counted, only leftover temporaries.
    EXPECT_EQ (out.findChildFiles (juce::File::findFiles, false, ".*").size(), 0) << "no temporary file is left behind";
    // The limit ends with its scope, so the same probe write now succeeds.
    EXPECT_TRUE (ond::VocalProbe::write (take, probe)) << "with room again";
}
