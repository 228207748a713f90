// Restoring a corrupt or hostile state: nothing outside the instance folder is written,
// existing files stay intact, nothing crashes.

#include "ProcessorInternals.h"
#include "plugin/PluginProcessor.h"
#include "plugin/ProjectStateReader.h"

#include "FileSizeLimit.h"
#include "StateBlob.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>


using ondtest::StateBlob;

namespace
{
// Every blob here carries this identifier, and SetUp creates its folder beforehand so that
// restores meet existing files.
constexpr const char* savedId = "0123456789abcdef0123456789abcdef";

juce::MemoryBlock bytes (const juce::String& text)
{
    // Returns the raw UTF-8 bytes of the text, with no terminator.
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

class ProjectStateSafety : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A temporary folder holding only the sentinel; restoreAndCheck counts its items to spot
        // anything written there.
        outside = juce::File::createTempFile ("ondalure-outside");
        outside.createDirectory();
        sentinel = outside.getChildFile ("sentinel.txt");
        sentinel.replaceWithText ("keep me");

        // The folder the saved identifier leads to, with a take already in it.
        dir = probe.instanceDir().getSiblingFile (savedId);
        dir.createDirectory();
        existing = dir.getChildFile ("recording_p0.ogg");
        existing.replaceWithText ("old take");
    }

    void TearDown() override
    {
        outside.deleteRecursively();
        dir.deleteRecursively();
    }

    /** Restores `blob` into a fresh processor and checks that nothing escaped or was lost. */
    void restoreAndCheck (const juce::MemoryBlock& blob)
    {
        // Each restore gets a fresh processor, so every check starts from a new instance.
        OndalureAudioProcessor p { ondtest::offlineAddresses() };
        p.setStateInformation (blob.getData(), (int) blob.getSize());

        EXPECT_EQ (sentinel.loadFileAsString(), "keep me");
        // The expected count is the sentinel plus extraOutsideItems, so any file or folder a
        // restore creates there raises the count.
        EXPECT_EQ (outside.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1 + extraOutsideItems);
        EXPECT_EQ (existing.loadFileAsString(), "old take");
        EXPECT_FALSE (dir.getParentDirectory().getChildFile ("evil.txt").exists());
        EXPECT_FALSE (dir.getChildFile ("evil.txt").exists());
    }

    // Builds a document with one part under id, plus the given file entries.
    StateBlob stateWith (std::vector<StateBlob::Entry> entries, const juce::String& id = savedId)
    {
        StateBlob b;
        b.xml = ondtest::stateXml (id, 1);
        b.entries = std::move (entries);
        return b;
    }

    OndalureAudioProcessor probe { ondtest::offlineAddresses() };
    juce::File outside, sentinel, dir, existing;
    int extraOutsideItems = 0;
};
} // namespace

TEST_F (ProjectStateSafety, EntriesThatWouldLeaveTheInstanceFolderAreSkipped)
{
    const auto target = outside.getChildFile ("sentinel.txt");

    // The paths are an absolute path, parent references with either separator, a path that enters
    // p0 before climbing out, a home shorthand, and a long parent chain ahead of an absolute path.
    for (const auto& path : { target.getFullPathName(),
                              juce::String ("../evil.txt"),
                              juce::String ("p0/../../evil.txt"),
                              juce::String ("..\\evil.txt"),
                              juce::String ("~/evil.txt"),
                              "../../../../../../../.." + target.getFullPathName() })
    {
        SCOPED_TRACE (path);
        restoreAndCheck (stateWith ({ { path, bytes ("overwritten") } }).build());
        // The reader must map none of them to a target inside dir.
        EXPECT_FALSE (ond::ProjectStateReader::entryTarget (path, dir).has_value());
    }
}

TEST_F (ProjectStateSafety, ALinkOnTheWayIsNotFollowed)
{
    // createSymbolicLink makes the link at its argument: linked.txt points at the sentinel, and p9
    // points at the whole outside folder.
    ASSERT_TRUE (outside.getChildFile ("sentinel.txt").createSymbolicLink (dir.getChildFile ("linked.txt"), true));
    ASSERT_TRUE (outside.createSymbolicLink (dir.getChildFile ("p9"), true));

    // Writing through either link would change the sentinel or create evil.txt outside; neither
    // may happen.
    restoreAndCheck (stateWith ({ { "linked.txt", bytes ("overwritten") },
                                  { "p9/evil.txt", bytes ("escaped") } }).build());
    EXPECT_FALSE (outside.getChildFile ("evil.txt").exists());
}

TEST_F (ProjectStateSafety, AnInstanceIdThatIsNotAPlainFolderNameIsIgnored)
{
    // These identifiers contain separators or parent references, and each is tried on a fresh
    // processor.
    for (const juce::String id : { "../../../../../../../..", "..", "a/b", "x\\..\\y" })
    {
        SCOPED_TRACE (id);
        OndalureAudioProcessor p { ondtest::offlineAddresses() };
        const auto ownId = ondtest::internals (p).instanceId;
        auto blob = stateWith ({ { "evil.txt", bytes ("escaped") } }, id).build();
        p.setStateInformation (blob.getData(), (int) blob.getSize());

        // The processor keeps its own identifier, and the entry still lands in its own folder:
        // only the identifier is refused, not the whole state.
        EXPECT_EQ (ondtest::internals (p).instanceId, ownId);
        EXPECT_EQ (sentinel.loadFileAsString(), "keep me");
        EXPECT_TRUE (p.instanceDir().getChildFile ("evil.txt").existsAsFile()) << "restored into its own folder";
    }
}

TEST_F (ProjectStateSafety, DamagedEntriesKeepTheExistingFile)
{
    struct Case { const char* name; std::function<juce::MemoryBlock()> make; };

    // The blobs have an entry with no bytes, a length that is negative or far past the data, data
    // or a length field cut short, or an entry count of the largest int or below zero.
    const std::vector<Case> cases {
        { "noBytes", [&] { return stateWith ({ { "recording_p0.ogg", {} } }).build(); } },
        { "negativeLength", [&] { StateBlob::Entry e { "recording_p0.ogg", bytes ("new take!!"), -5 };
                                  return stateWith ({ e }).build(); } },
        { "lengthBeyondTheData", [&] { StateBlob::Entry e { "recording_p0.ogg", bytes ("new"), 1 << 30 };
                                       return stateWith ({ e }).build(); } },
        { "cutInTheData", [&] { auto b = stateWith ({ { "recording_p0.ogg", bytes ("a much longer new take") } }).build();
                                b.setSize (b.getSize() - 5); return b; } },
        { "cutInTheLength", [&] { auto b = stateWith ({ { "recording_p0.ogg", bytes ("new take") } }).build();
                                  // "new take" is 8 bytes, so cutting 12 removes all its data and
                                  // the 4 bytes before it.
                                  b.setSize (b.getSize() - 12); return b; } },
        { "absurdCount", [&] { auto b = stateWith ({ { "p0/a.wav", bytes ("a") } }); b.declaredCount = 0x7fffffff; return b.build(); } },
        { "negativeCount", [&] { auto b = stateWith ({ { "recording_p0.ogg", bytes ("x") } }); b.declaredCount = -3; return b.build(); } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        restoreAndCheck (c.make());
    }
}

TEST_F (ProjectStateSafety, HostileDocumentsAreRejectedWithoutHarm)
{
    auto withXml = [] (const juce::String& xml)
    {
        StateBlob b;
        b.xml = xml;
        b.entries = { { "recording_p0.ogg", bytes ("replaced") } };
        return b.build();
    };

    // These are 200000 nested opening tags that never close, while the reader refuses anything
    // deeper than 16 levels.
    const auto deep = juce::String::repeatedString ("<a>", 200000);
    // There are three entity levels, each ten times the one below: a is 10 characters, b is 100
    // and c is 1000.
    const juce::String laughs ("<?xml version=\"1.0\"?><!DOCTYPE OndalureState [<!ENTITY a \"aaaaaaaaaa\">"
                               "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
                               "<OndalureState instanceId=\"0123456789abcdef0123456789abcdef\"><Parts><Part style=\"&c;\"/></Parts></OndalureState>");

    restoreAndCheck (withXml ("<OndalureState instanceId=\"0123456789abcdef0123456789abcdef\">" + deep));
    restoreAndCheck (withXml (laughs));

    // Invalid UTF-8 in the document, in an entry path and at the cut end of a blob.
    juce::MemoryBlock raw;
    // Written by hand: the tag, the document and a NUL, an entry count of 1, a NUL-terminated
    // path, a 64-bit length of 3, and the three data bytes.
    juce::MemoryOutputStream out (raw, false);
    out.writeInt (0x4F4E4431);
    const std::string doc ("<OndalureState instanceId=\"\xff\xfe\"><Parts><Part style=\"\xc3\x28\xf0\"/></Parts></OndalureState>");
    out.write (doc.data(), doc.size());
    out.writeByte (0);
    out.writeInt (1);
    // 10 is the path's byte length: three bytes before the invalid ones, three invalid bytes, and
    // four after.
    out.write ("p0/\xed\xa0\x80.wav", 10);
    out.writeByte (0);
    out.writeInt64 (3);
    out.write ("abc", 3);
    out.flush();
    restoreAndCheck (raw);

    // A blob that ends inside the document, on the first byte of a four-byte character.
    juce::MemoryBlock cut;
    // After the document comes a lone 0xf0 and nothing else, neither a NUL nor an entry count.
    juce::MemoryOutputStream cutOut (cut, false);
    cutOut.writeInt (0x4F4E4431);
    cutOut << ondtest::stateXml (savedId, 1);
    cutOut.writeByte ((char) 0xf0);
    cutOut.flush();
    restoreAndCheck (cut);
}

TEST_F (ProjectStateSafety, AFailedWriteKeepsTheOldFile)
{
    {
        // Files may not grow beyond 4 KiB for a moment: the temporary copy cannot be completed.
        const ondtest::FileSizeLimit full (4096);
        ASSERT_TRUE (full.isApplied());

        // 100000 bytes of 7 go far beyond the 4096-byte limit, so the write must fail partway.
        juce::MemoryBlock big (100000);
        big.fillWith (7);
        restoreAndCheck (stateWith ({ { "recording_p0.ogg", big } }).build());
    }

    // Only the old take remains among the visible files.
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*"), 1);
    // This count includes hidden files and matches only names that start with a dot.
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFiles, ".*"), 0) << "no temporary file is left behind";
}

TEST (ProjectStateDocument, OnlyThePlainFormOfTheWriterIsParsed)
{
    struct Case { const char* name; juce::String xml; bool accepted; };

    const juce::String root ("<OndalureState instanceId=\"a\">");
    auto nested = [] (int n) { return juce::String::repeatedString ("<a>", n) + juce::String::repeatedString ("</a>", n); };
    // Depth counts the root: the root with 15 nested levels, 16 in all, is accepted, and one more
    // level is refused.
    const std::vector<Case> cases {
        { "declarationAndEscapes", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + root
                                   + "<Parts><Part style=\"&amp;&quot;&lt;&gt;&apos;&#10;&#x1F3B8;\"/></Parts></OndalureState>", true },
        { "sixteenDeep", root + nested (15) + "</OndalureState>", true },
        { "seventeenDeep", root + nested (16) + "</OndalureState>", false },
        { "comment", root + "<!-- x --></OndalureState>", false },
        { "cdata", root + "<![CDATA[x]]></OndalureState>", false },
        { "laterProcessingInstruction", root + "<?x y?>text</OndalureState>", false },
        { "unknownEntity", root + "&custom;</OndalureState>", false },
        { "nulReference", root + "<Part style=\"&#0;\"/></OndalureState>", false },
        { "surrogateReference", root + "<Part style=\"&#xD800;\"/></OndalureState>", false },
        { "bareAmpersand", "<OndalureState instanceId=\"&\"/>", false },
        { "illegalAttributeName", "<OndalureState bad?name=\"x\"/>", false },
        { "unquotedValue", "<OndalureState instanceId=x/>", false },
    };

    // Besides the declaration, the five named escapes and valid numeric references, the cases
    // refuse comments, CDATA, later processing instructions, unknown entities, NUL and surrogate
    // references, bare ampersands, bad attribute names and unquoted values.
    for (auto& c : cases)
    {
        StateBlob blob;
        blob.xml = c.xml;
        const auto bytes = blob.build();
        ond::ProjectStateReader reader;
        EXPECT_EQ (reader.open (bytes.getData(), bytes.getSize()), c.accepted) << c.name;
    }
}
