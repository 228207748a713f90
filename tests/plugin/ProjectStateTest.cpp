/*
 * Tests saving and restoring the processor's project state. A saved block is a four-byte tag, then
 * an XML document with one Part element per part record, then the bytes of part files inside the
 * instance folder. StateBlob parses and rebuilds that layout, so tests can compare both single
 * fields and whole blocks. Paths inside the instance folder are stored relative to it and other
 * paths absolute, which lets a restore under another data home rebuild them. Saving always embeds
 * takes and adds other files by priority within a byte budget, while restoring trims and clamps
 * the part list and index and restarts the engine's parts from the records.
 */
#include "ProcessorInternals.h"
#include "plugin/PluginProcessor.h"
#include "core/UserFolders.h"

#include "StateBlob.h"
#include "TestEnvironment.h"
#include "editor/FakeWorkflowView.h"

#include <gtest/gtest.h>

using ondtest::StateBlob;

namespace
{
// Each call makes a fresh block, so two saves can be compared byte for byte.
juce::MemoryBlock save (OndalureAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void restore (OndalureAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// Failures are reported without stopping the test, and the blob is returned either way; any bytes
// after the last entry count as a failure.
StateBlob parse (const juce::MemoryBlock& block)
{
    bool ok = false;
    auto blob = StateBlob::parse (block, ok);
    EXPECT_TRUE (ok) << "not a well-formed state blob";
    EXPECT_EQ (blob.trailingBytes, 0u);
    return blob;
}

juce::MemoryBlock bytesOf (const juce::String& text)
{
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::File writeBytes (const juce::File& f, const juce::String& text)
{
    f.getParentDirectory().createDirectory();
    f.replaceWithText (text);
    return f;
}

// Returns a copy of the first Part so it outlives the parsed root, or nullptr when the root or
// Parts is missing.
std::unique_ptr<juce::XmlElement> firstPart (const StateBlob& blob)
{
    auto root = juce::parseXML (blob.xml);
    auto* part = root != nullptr && root->getChildByName ("Parts") != nullptr
                     ? root->getChildByName ("Parts")->getChildByName ("Part") : nullptr;
    return part != nullptr ? std::make_unique<juce::XmlElement> (*part) : nullptr;
}
} // namespace

TEST (ProjectStateSave, FreshInstanceHoldsTagDocumentAndNoFiles)
{
    OndalureAudioProcessor p { ondtest::offlineAddresses() };
    const auto block = save (p);

    ASSERT_GE (block.getSize(), 4u);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    // These bytes are the tag 0x4F4E4431 stored low byte first, the order writeInt uses for the
    // blobs built by hand elsewhere.
    EXPECT_EQ (bytes[0], 0x31);
    EXPECT_EQ (bytes[1], 0x44);
    EXPECT_EQ (bytes[2], 0x4E);
    EXPECT_EQ (bytes[3], 0x4F);

    const auto blob = parse (block);
    // The declaration ends in CR LF before the root element.
    EXPECT_TRUE (blob.xml.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE (blob.entries.empty());

    auto root = juce::parseXML (blob.xml);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "OndalureState");
    EXPECT_EQ (root->getAttributeName (0), "instanceId");
    EXPECT_EQ (root->getAttributeName (1), "currentPartIdx");
    EXPECT_EQ (root->getStringAttribute ("instanceId"), ondtest::internals (p).instanceId);
    EXPECT_EQ (root->getIntAttribute ("currentPartIdx", -1), 0);
    ASSERT_NE (root->getChildByName ("Parts"), nullptr);
    ASSERT_EQ (root->getChildByName ("Parts")->getNumChildElements(), 1);
    // A fresh instance has one part record, saved with valid set to 0.
    EXPECT_EQ (root->getChildByName ("Parts")->getChildElement (0)->getStringAttribute ("valid"), "0");

    // The document is exactly JUCE's default text of that element, and the blob holds nothing else.
    EXPECT_EQ (blob.xml, root->toString());
    EXPECT_EQ (block, blob.build());
}

TEST (ProjectStateSave, PartAttributesInTheirSavedOrder)
{
    OndalureAudioProcessor p { ondtest::offlineAddresses() };
    const auto part = firstPart (parse (save (p)));
    ASSERT_NE (part, nullptr);

    // The order is part of the format: a second save must match the first byte for byte, and any
    // reordering fails here. Per-version fields carry the index 0 or 1 in their names.
    const juce::StringArray expected {
        "valid", "generatedVersions", "loadedStemFile", "alignedStemFile", "alignAdjustedFile", "alignSource",
        "bottomFile", "loadedStemInstrument", "loadedFromSuno", "stemClips", "stemNames", "stemIds",
        "loadedStemVersion", "activeVersion", "genSource", "alignStartSec", "alignLenSec", "offsetMs", "stretch",
        "alignLeadSilence", "verRegionStart0", "verRegionEnd0", "verFellBack0", "verLeadSilence0",
        "verRegionStart1", "verRegionEnd1", "verFellBack1", "verLeadSilence1", "inSync", "genSelected",
        "instrumentIdx", "style", "prompt", "recordingFile", "recStartSec", "recStartPpq", "recStartTsNum",
        "recStartValid", "hasRec", "genIds", "stemCacheKeys", "stemCacheVals", "alignCacheKeys",
        "alignCacheAligned", "alignCacheAdjusted", "alignCacheSource", "alignCacheNums" };

    juce::StringArray actual;
    for (int i = 0; i < part->getNumAttributes(); ++i)
        actual.add (part->getAttributeName (i));

    EXPECT_EQ (actual, expected);
    // Doubles are written as 1.0 and -1.0 here, not as 1 and -1.
    EXPECT_EQ (part->getStringAttribute ("stretch"), "1.0");
    EXPECT_EQ (part->getStringAttribute ("verRegionStart0"), "-1.0");
}

TEST (ProjectStateRoundTrip, EveryFieldSurvivesAndASecondSaveIsIdentical)
{
    auto a = std::make_unique<OndalureAudioProcessor> (ondtest::offlineAddresses());
    const auto dir = a->instanceDir();
    // There are two parts with the second one current, so the restore must bring back both the
    // count and the index.
    a->partRecords().resize (2);
    ondtest::internals (*a).currentPartIdx = 1;
    ond::UiSession s;
    s.valid = true;
    // The list holds an absolute path inside the instance folder, an empty entry and a path
    // elsewhere; they are saved as a relative path, an empty line and an absolute path, joined by
    // newlines.
    s.generatedVersions = { dir.getChildFile ("p0/out/song_a.mp3").getFullPathName(), "", "/elsewhere/b.mp3" };
    s.loadedStemFile = dir.getChildFile ("p0/stems/suno_bass.wav");
    s.alignedStemFile = dir.getChildFile ("p0/aligned/aligned_x.wav");
    s.alignAdjustedFile = dir.getChildFile ("p0/aligned/adjusted_x.wav");
    s.alignSource = dir.getChildFile ("p0/stems/suno_bass.wav");
    s.bottomFile = juce::File ("/elsewhere/bottom.wav");
    // Quotes, an ampersand, angle brackets, non-ASCII letters, a tab and a newline in the text
    // fields exercise the attribute escaping.
    s.loadedStemInstrument = "Bass & \"Low\" <end>";
    s.loadedFromSuno = true;
    s.loadedFromSunoKnown = true;
    s.stemClips = { "c1", "c2" };
    s.stemNames = { "Bass", "Drums" };
    s.stemIds = { "id1", "id2" };
    s.loadedStemVersion = 1;
    s.activeVersion = 1;
    s.genSource = 3;
    s.alignStartSec = 12.345678901234;
    s.alignLenSec = 0.1;
    s.offsetMs = -35.5;
    s.stretch = 1.0625;
    s.alignLeadSilence = 0.25;
    // Only index 1 of the region arrays is set; index 0 keeps its defaults, and the restore must
    // keep the two apart.
    s.verRegionStart[1] = 3.5;
    s.verRegionEnd[1] = 61.75;
    s.verLeadSilence[0] = 0.125;
    s.verFellBack[1] = true;
    s.inSync = true;
    s.genSelected = true;
    s.instrumentIdx = 5;
    s.style = juce::CharPointer_UTF8 ("Lo-fi 'Stra\xc3\x9f" "e'\t\xe2\x98\x95 & more");
    s.prompt = "line one\nline two";
    s.recordingFile = dir.getChildFile ("recording_p0.ogg");
    s.recStartSec = 8.5;
    s.recStartPpq = 17.0;
    s.recStartTsNum = 3;
    s.recStartValid = true;
    s.hasRec = true;
    s.genIds = { "g1", "g2" };
    s.stemCacheKeys = { "k" };
    s.stemCacheVals = { dir.getChildFile ("p0/stems/reuse_k.wav").getFullPathName() };
    s.alignCacheKeys = { "a" };
    s.alignCacheAligned = { dir.getChildFile ("p0/aligned/aligned_a.wav").getFullPathName() };
    s.alignCacheAdjusted = { "" };
    s.alignCacheSource = { dir.getChildFile ("p0/stems/suno_bass.wav").getFullPathName() };
    s.alignCacheNums = { "0.000000|12.500000|0.250000|-35.000000|1.000000" };
    s.recMuted = true;

    a->partRecords()[0] = s;
    const auto first = save (*a);
    const auto part = firstPart (parse (first));
    ASSERT_NE (part, nullptr);
    EXPECT_EQ (part->getStringAttribute ("loadedStemFile"), "p0/stems/suno_bass.wav");
    EXPECT_EQ (part->getStringAttribute ("bottomFile"), "/elsewhere/bottom.wav");
    EXPECT_EQ (part->getStringAttribute ("generatedVersions"), "p0/out/song_a.mp3\n\n/elsewhere/b.mp3");

    // Restored after the saving instance is gone (a live instance's identifier is not shared).
    const auto savedId = ondtest::internals (*a).instanceId;
    a.reset();

    OndalureAudioProcessor b { ondtest::offlineAddresses() };
    restore (b, first);
    ASSERT_EQ (b.partRecords().size(), 2u);
    EXPECT_EQ (ondtest::internals (b).instanceId, savedId);
    EXPECT_EQ (b.currentPart(), 1);

    const auto& r = b.partRecords()[0];
    EXPECT_TRUE (r.valid);
    EXPECT_EQ (r.generatedVersions, s.generatedVersions);
    EXPECT_EQ (r.loadedStemFile, s.loadedStemFile);
    EXPECT_EQ (r.bottomFile, s.bottomFile);
    EXPECT_EQ (r.loadedStemInstrument, s.loadedStemInstrument);
    EXPECT_TRUE (r.loadedFromSuno);
    EXPECT_FALSE (r.loadedFromSunoKnown) << "the editor infers it after a restore";
    EXPECT_EQ (r.stemClips, s.stemClips);
    EXPECT_DOUBLE_EQ (r.alignStartSec, s.alignStartSec);
    EXPECT_DOUBLE_EQ (r.alignLenSec, 0.1);
    EXPECT_DOUBLE_EQ (r.stretch, 1.0625);
    EXPECT_DOUBLE_EQ (r.verRegionEnd[1], 61.75);
    EXPECT_TRUE (r.verFellBack[1]);
    EXPECT_FALSE (r.verFellBack[0]);
    EXPECT_EQ (r.prompt, s.prompt);
    EXPECT_EQ (r.style, s.style);
    EXPECT_EQ (r.recStartTsNum, 3);
    EXPECT_TRUE (r.recStartValid);
    EXPECT_EQ (r.alignCacheAdjusted, juce::StringArray()) << "a list of one empty entry is saved as an empty text";
    EXPECT_EQ (r.alignCacheNums, s.alignCacheNums);
    EXPECT_FALSE (r.recMuted) << "not saved";

    // Saving the restored instance reproduces the first block exactly, so the restore loses
    // nothing the save wrote.
    EXPECT_EQ (save (b), first);
}

TEST (ProjectStateRoundTrip, EmptyListEntriesStayEmptyEntries)
{
    OndalureAudioProcessor a { ondtest::offlineAddresses() };
    // Empty entries in the middle and at the end come back as they were, unlike the single empty
    // entry in the test above.
    a.partRecords()[0].stemNames = { "Bass", "", "Keys", "" };
    a.partRecords()[0].alignCacheSource = { "", "/abs/source.wav" };

    OndalureAudioProcessor b { ondtest::offlineAddresses() };
    restore (b, save (a));
    EXPECT_EQ (b.partRecords()[0].stemNames, a.partRecords()[0].stemNames);
    EXPECT_EQ (b.partRecords()[0].alignCacheSource, a.partRecords()[0].alignCacheSource);
}

TEST (ProjectStateSave, EmbedsPartFilesInsideTheInstanceFolderOnceInOrder)
{
    OndalureAudioProcessor p { ondtest::offlineAddresses() };
    const auto dir = p.instanceDir();
    // This file lies outside the instance folder and is referenced by path only.
    const auto outside = writeBytes (juce::File::createTempFile ("outside.wav"), "outside");

    auto& s = p.partRecords()[0];
    s.recordingFile = writeBytes (dir.getChildFile ("recording_p0.ogg"), "take");
    s.loadedStemFile = outside;
    s.alignSource = writeBytes (dir.getChildFile ("p0/stems/Suno_Bass.wav"), "source");
    s.stemCacheVals = { dir.getChildFile ("p0/stems/suno_bass.wav").getFullPathName(), // same file, other case
                        dir.getChildFile ("p0/stems/missing.wav").getFullPathName(),
                        writeBytes (dir.getChildFile ("p0/stems/reuse_k.wav"), "cached").getFullPathName() };
    s.alignedStemFile = writeBytes (dir.getChildFile ("p0/aligned/aligned_x.wav"), "recomputable");

    p.partRecords().push_back ({});
    p.partRecords()[1].alignCacheSource = { writeBytes (dir.getChildFile ("p1/stems/src.wav"), "p1 source").getFullPathName() };

    const auto blob = parse (save (p));
    juce::StringArray paths;
    for (auto& e : blob.entries)
        paths.add (e.path);

    // The embedded files are part 0's take, its alignment source and its written cache file, then
    // part 1's cached source. The aligned file, the missing cache file and the outside stem are
    // not embedded, and the differently cased name adds no second copy of the source.
    EXPECT_EQ (paths, juce::StringArray ({ "recording_p0.ogg", "p0/stems/Suno_Bass.wav", "p0/stems/reuse_k.wav", "p1/stems/src.wav" }));
    ASSERT_NE (blob.find ("recording_p0.ogg"), nullptr);
    EXPECT_EQ (blob.find ("recording_p0.ogg")->data, bytesOf ("take"));

    auto part = firstPart (blob);
    EXPECT_EQ (part->getStringAttribute ("loadedStemFile"), outside.getFullPathName()) << "outside: absolute, not embedded";
    outside.deleteFile();
}

TEST (ProjectStateSave, AStateOfHundredsOfMegabytesHoldsEveryFileByteForByte)
{
    // Large enough for the block to be mapped in by two threads, each file a different size.
    OndalureAudioProcessor p { ondtest::offlineAddresses() };
    const auto dir = p.instanceDir();
    // A fixed seed keeps the random contents the same on every run.
    juce::Random random (7);
    std::vector<juce::MemoryBlock> contents;
    p.partRecords().resize (5);

    for (int n = 0; n < 5; ++n)
    {
        // Each file is 20 MiB plus n × 4097 bytes, giving five sizes from 20971520 to 20987908
        // bytes.
        juce::MemoryBlock data ((size_t) (20 << 20) + (size_t) n * 4097);
        random.fillBitsRandomly (data.getData(), data.getSize());
        // partRecordingFile gives the take path the processor uses for part n.
        p.partRecords()[(size_t) n].recordingFile = p.partRecordingFile (n);
        ASSERT_TRUE (p.partRecords()[(size_t) n].recordingFile.replaceWithData (data.getData(), data.getSize()));
        contents.push_back (std::move (data));
    }

    const auto blob = parse (save (p));
    ASSERT_EQ (blob.entries.size(), 5u);

    for (int n = 0; n < 5; ++n)
        EXPECT_TRUE (blob.entries[(size_t) n].data == contents[(size_t) n]) << "part " << n;

    // The files take over 100 MiB, so the folder is removed at the end.
    dir.deleteRecursively();
}

TEST (ProjectStateSave, AStateOverItsBudgetKeepsEveryTakeAndTheStemsWorthMost)
{
    OndalureAudioProcessor p { ondtest::offlineAddresses() };
    const auto dir = p.instanceDir();
    // Writes k KiB of text at the path inside the instance folder and returns its full path.
    const auto kilobytes = [&dir] (const juce::String& path, int k)
    {
        return writeBytes (dir.getChildFile (path), juce::String::repeatedString ("x", k * 1024)).getFullPathName();
    };

    // Two parts, each with a take, a loaded stem, an alignment source, a cached alignment
    // source and a cached stem of 10 KiB.
    p.partRecords().resize (2);
    for (int i = 0; i < 2; ++i)
    {
        auto& s = p.partRecords()[(size_t) i];
        const auto part = "p" + juce::String (i);
        s.recordingFile = kilobytes ("recording_" + part + ".ogg", 10);
        s.loadedStemFile = kilobytes (part + "/stems/loaded.wav", 10);
        s.alignSource = kilobytes (part + "/stems/source.wav", 10);
        s.alignCacheSource = { kilobytes (part + "/stems/cached_source.wav", 10) };
        s.stemCacheVals = { kilobytes (part + "/stems/cached.flac", 10) };
    }

    struct Case { const char* what; int budgetKiB; int embedded; juce::StringArray lastOfThem; };

    // There are ten files of 10 KiB. At 70 KiB the takes, loaded stems and sources (60 KiB) fit,
    // but adding the cached sources (80 KiB) would not. At 90 KiB those 80 KiB fit but all ten
    // (100 KiB) would not, and at 5 KiB the two takes are embedded anyway.
    for (const auto& c : { Case { "below the takes alone: the takes all the same", 5, 2, { "recording_p1.ogg" } },
                           Case { "the takes and the parts' own stems", 70, 6, { "p1/stems/source.wav" } },
                           Case { "and the alignment cache's sources", 90, 8, { "p1/stems/cached_source.wav" } },
                           Case { "everything", 200, 10, {} } })
    {
        SCOPED_TRACE (c.what);
        ondtest::internals (p).stateBudgetBytes = c.budgetKiB * 1024;
        const auto blob = parse (save (p));

        EXPECT_EQ ((int) blob.entries.size(), c.embedded);
        EXPECT_NE (blob.find ("recording_p0.ogg"), nullptr);
        EXPECT_NE (blob.find ("recording_p1.ogg"), nullptr);

        // lastOfThem names the lowest-ranked kind that still fits, checked on the second part.
        for (const auto& path : c.lastOfThem)
            EXPECT_NE (blob.find (path), nullptr) << path;

        // Once more than the takes are kept, the whole block stays within the budget; takes alone
        // may exceed it.
        if (c.embedded > 2)
            EXPECT_LE (save (p).getSize(), (size_t) c.budgetKiB * 1024);
    }
}

TEST (ProjectStateSave, TheWindowIsToldOnceHowManyFilesAMovedProjectWouldLack)
{
    OndalureAudioProcessor p { ondtest::offlineAddresses() };
    const auto dir = p.instanceDir();
    p.partRecords()[0].recordingFile = writeBytes (dir.getChildFile ("recording_p0.ogg"), "take");
    p.partRecords()[0].stemCacheVals = { writeBytes (dir.getChildFile ("p0/stems/a.flac"), juce::String::repeatedString ("a", 4096)).getFullPathName(),
                                 writeBytes (dir.getChildFile ("p0/stems/b.flac"), juce::String::repeatedString ("b", 4096)).getFullPathName() };
    p.partRecords()[0].stemCacheKeys = { "0|L|A", "0|L|B" };
    p.partRecords()[0].valid = true;
    // Two 4096-byte cache files against a 2048-byte budget means both are left out and only the
    // take is kept.
    ondtest::internals (p).stateBudgetBytes = 2048;

    // The fake window records the errors the engine reports to it while attached.
    ondtest::FakeWorkflowView window;
    p.engine().attach (window);
    const auto& told = window.errors;

    save (p);
    save (p); // an autosave leaving out the same files says nothing new
    // The message loop runs for 50 ms before the window's errors are read.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    p.engine().detach (window);

    ASSERT_EQ (told.size(), 1);
    EXPECT_TRUE (told[0].contains ("leaves out 2 stem files")) << told[0];
    EXPECT_TRUE (told[0].contains ("another machine")) << told[0];
}

TEST (ProjectStateRestore, AProjectMovedToAnotherHomeFindsItsFilesAgain)
{
    juce::MemoryBlock saved;
    juce::String id;

    {
        OndalureAudioProcessor a { ondtest::offlineAddresses() };
        id = ondtest::internals (a).instanceId;
        const auto dir = a.instanceDir();
        // The 4000-byte take and the short stem both lie inside the instance folder.
        a.partRecords()[0].recordingFile = writeBytes (dir.getChildFile ("recording_p0.ogg"), juce::String::repeatedString ("take", 1000));
        a.partRecords()[0].loadedStemFile = writeBytes (dir.getChildFile ("p0/stems/suno_bass.wav"), "stem bytes");
        saved = save (a);
    }

    // Pointing XDG_DATA_HOME at a new folder moves where processors built afterwards create their
    // instance folders, as if on another machine.
    const auto oldData = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    const auto otherHome = juce::File::createTempFile ("other-machine");
    setenv ("XDG_DATA_HOME", otherHome.getFullPathName().toRawUTF8(), 1);

    {
        OndalureAudioProcessor b { ondtest::offlineAddresses() };
        restore (b, saved);
        const auto dir = b.instanceDir();
        EXPECT_TRUE (dir.isAChildOf (otherHome));
        EXPECT_EQ (ondtest::internals (b).instanceId, id);
        // The take path is rebuilt inside the new instance folder from its relative form, and the
        // embedded bytes are written there.
        EXPECT_EQ (b.partRecords()[0].recordingFile, dir.getChildFile ("recording_p0.ogg"));
        EXPECT_EQ (b.partRecords()[0].recordingFile.loadFileAsString(), juce::String::repeatedString ("take", 1000));
        EXPECT_EQ (b.partRecords()[0].loadedStemFile.loadFileAsString(), "stem bytes");
    }

    // Puts the previous value back for later tests.
    setenv ("XDG_DATA_HOME", oldData.toRawUTF8(), 1);
    otherHome.deleteRecursively();
}

TEST (ProjectStateRestore, AFileOfTheSameSizeIsNotRewritten)
{
    juce::File target;
    juce::MemoryBlock saved;

    {
        OndalureAudioProcessor a { ondtest::offlineAddresses() };
        target = writeBytes (a.instanceDir().getChildFile ("recording_p0.ogg"), "AAAA");
        a.partRecords()[0].recordingFile = target;
        saved = save (a);
    }

    // BBBB is the same size as the saved AAAA, so the restore leaves it in place.
    target.replaceWithText ("BBBB");
    OndalureAudioProcessor b { ondtest::offlineAddresses() };
    restore (b, saved);
    EXPECT_EQ (target.loadFileAsString(), "BBBB");

    target.replaceWithText ("BB");
    restore (b, saved);
    EXPECT_EQ (target.loadFileAsString(), "AAAA") << "a different size is rewritten";
}

TEST (ProjectStateRestore, OlderStemSourceIdFillsOneClipPerStem)
{
    OndalureAudioProcessor p { ondtest::offlineAddresses() };
    StateBlob blob;
    // This older part has stemSourceId and no stemClips, and &#10; separates the three stem ids.
    blob.xml = ondtest::stateXml ("0123456789abcdef0123456789abcdef", 1, {},
                                  "valid=\"1\" stemIds=\"a&#10;b&#10;c\" stemSourceId=\"clip-7\"");
    restore (p, blob.build());
    EXPECT_EQ (p.partRecords()[0].stemIds, juce::StringArray ({ "a", "b", "c" }));
    // The single clip id is repeated once per stem id.
    EXPECT_EQ (p.partRecords()[0].stemClips, juce::StringArray ({ "clip-7", "clip-7", "clip-7" }));
}

// Describes one restore scenario: the saved part count and root attributes, and the part count and
// index expected afterwards.
struct RestoreCase
{
    const char* name;
    int numParts;              ///< "Part" elements in the saved document
    const char* rootExtra;     ///< extra root attributes
    size_t expectedParts;      ///< the processor starts with 3 parts
    int expectedIndex;
};

class ProjectStateRestoreCases : public ::testing::TestWithParam<RestoreCase> {};

TEST_P (ProjectStateRestoreCases, PartsAndIndex)
{
    const auto& c = GetParam();
    OndalureAudioProcessor p { ondtest::offlineAddresses() };
    // There are three records before the restore, so a document without parts has a list to keep.
    p.partRecords().resize (3);

    StateBlob blob;
    blob.xml = ondtest::stateXml ("0123456789abcdef0123456789abcdef", c.numParts, c.rootExtra);
    restore (p, blob.build());

    EXPECT_EQ (p.partRecords().size(), c.expectedParts);
    EXPECT_EQ (p.currentPart(), c.expectedIndex);
}

// 25 saved parts are cut to 20. An index past the end clamps to the last part, and a negative or
// missing one clamps to 0. A document with no parts keeps the three existing records and clamps 9
// to 2.
INSTANTIATE_TEST_SUITE_P (
    Cases, ProjectStateRestoreCases,
    ::testing::Values (RestoreCase { "twentyFiveKeepTwenty", 25, "currentPartIdx=\"19\"", 20, 19 },
                       RestoreCase { "indexSevenOfThree", 3, "currentPartIdx=\"7\"", 3, 2 },
                       RestoreCase { "negativeIndex", 3, "currentPartIdx=\"-1\"", 3, 0 },
                       RestoreCase { "missingIndex", 2, "", 2, 0 },
                       RestoreCase { "noPartsKeepsTheList", 0, "currentPartIdx=\"9\"", 3, 2 }),
    [] (const auto& c) { return std::string (c.param.name); });

TEST (ProjectStateRestore, NotAStateLeavesEverythingAsItWas)
{
    const char* valid = "0123456789abcdef0123456789abcdef";

    // The blobs are a different tag, a different root element, a document cut inside a tag, three
    // bytes (fewer than the tag), and an empty block.
    auto wrongTag = [&] { StateBlob b; b.tag = 0x4F4E4432; b.xml = ondtest::stateXml (valid, 1); return b.build(); };
    auto wrongRoot = [&] { StateBlob b; b.xml = "<Other instanceId=\"" + juce::String (valid) + "\"><Parts><Part/></Parts></Other>"; return b.build(); };
    auto badXml = [&] { StateBlob b; b.xml = "<OndalureState instanceId=\"x\"><Parts><Part"; return b.build(); };
    auto tooShort = [] { return juce::MemoryBlock ("OND", 3); };

    for (auto& blob : { wrongTag(), wrongRoot(), badXml(), tooShort(), juce::MemoryBlock() })
    {
        OndalureAudioProcessor p { ondtest::offlineAddresses() };
        const auto id = ondtest::internals (p).instanceId;
        // Each blob gets a fresh processor with two parts, index 1 and the dirty mark set, and all
        // of that must survive except the mark.
        p.partRecords().resize (2);
        ondtest::internals (p).currentPartIdx = 1;
        ondtest::internals (p).projectDirty = true;

        restore (p, blob);
        EXPECT_EQ (ondtest::internals (p).instanceId, id);
        EXPECT_EQ (p.partRecords().size(), 2u);
        EXPECT_EQ (p.currentPart(), 1);
        // The dirty mark is cleared even though nothing was restored.
        EXPECT_FALSE (ondtest::internals (p).projectDirty.load());
    }
}

TEST (ProjectStateRestore, APartsWorkStartsAgainFromTheRestoredRecords)
{
    OndalureAudioProcessor p { ondtest::offlineAddresses() };
    ondtest::FakeWorkflowView window;
    p.engine().attach (window);
    // This is stale live state that a restore must clear from the engine's parts.
    p.engine().shown().live.generatedVersions = { "old project's version" };

    OndalureAudioProcessor source { ondtest::offlineAddresses() };
    source.partRecords().resize (3);
    source.partRecords()[2].valid = true;
    source.partRecords()[2].prompt = "restored";
    ondtest::internals (source).currentPartIdx = 2;
    restore (p, save (source));

    // The engine takes its part count and shown part from the restored records, not from its
    // earlier state.
    EXPECT_EQ (p.engine().partCount(), 3);
    EXPECT_EQ (p.engine().shown().live.prompt, "restored");
    EXPECT_TRUE (p.engine().part (0).live.generatedVersions.isEmpty());
    EXPECT_GT (window.partShows, 0) << "the open window shows the restored part";
    p.engine().detach (window);
}
