#include "ProjectStateWriter.h"

#include "BlockPrefault.h"
#include "PartXml.h"

#include <algorithm>
#include <numeric>


namespace ond
{
namespace
{
constexpr juce::uint32 stateTag = 0x4F4E4431; // "OND1"

/** Appends to a block sized beforehand, so that writing never reallocates. */
class BlobWriter
{
public:
    explicit BlobWriter (juce::MemoryBlock& blockToFill) : block (blockToFill) {}

    void bytes (const void* data, size_t size)
    {
        std::memcpy (reserve (size), data, size);
    }

    void int32 (juce::int32 value)
    {
        const auto le = juce::ByteOrder::swapIfBigEndian ((juce::uint32) value);
        bytes (&le, sizeof (le));
    }

    void int64 (juce::int64 value)
    {
        const auto le = juce::ByteOrder::swapIfBigEndian ((juce::uint64) value);
        bytes (&le, sizeof (le));
    }

    /** UTF-8 text and its terminating zero, as juce::OutputStream::writeString writes it. */
    void text (const juce::String& s)
    {
        bytes (s.toRawUTF8(), s.getNumBytesAsUTF8() + 1);
    }

    /** Room for `size` bytes at the end, to be filled by the caller. */
    char* reserve (size_t size)
    {
        jassert (used + size <= block.getSize());
        auto* start = static_cast<char*> (block.getData()) + used;
        used += size;
        return start;
    }

    /** Gives back the unused end of the last reservation. */
    void unreserve (size_t size) { used -= size; }

    size_t size() const { return used; }

private:
    juce::MemoryBlock& block;
    size_t used = 0;
};

size_t textSize (const juce::String& s)
{
    return s.getNumBytesAsUTF8() + 1;
}

/** Reads the whole file (at most `expected` bytes, its size when planned) into the blob. */
void writeEntryData (BlobWriter& out, BlockPrefault& pages, const juce::File& file, juce::int64 expected)
{
    auto* lengthField = out.reserve (sizeof (juce::int64));
    pages.ahead (out.size(), (size_t) expected);
    auto* data = out.reserve ((size_t) expected);
    juce::int64 got = 0;

    juce::FileInputStream in (file);

    if (in.openedOk())
    {
        while (got < expected)
        {
            const auto chunk = (int) juce::jmin ((juce::int64) (1 << 30), expected - got);
            const auto n = in.read (data + got, chunk);

            if (n <= 0)
                break;

            got += n;
        }
    }

    out.unreserve ((size_t) (expected - got));
    const auto le = juce::ByteOrder::swapIfBigEndian ((juce::uint64) got);
    std::memcpy (lengthField, &le, sizeof (le));
}

/** The "OndalureState" document: the identifier, the current part and every part. */
std::unique_ptr<juce::XmlElement> projectStateXml (const juce::String& instanceId, int currentPartIdx,
                                                   const std::vector<UiSession>& parts, const juce::File& dir)
{
    auto root = std::make_unique<juce::XmlElement> ("OndalureState");
    root->setAttribute ("instanceId", instanceId);
    root->setAttribute ("currentPartIdx", currentPartIdx);

    auto* list = root->createNewChildElement ("Parts");

    for (auto& part : parts)
        list->addChildElement (PartXml::write (part, dir).release());

    return root;
}

/** A file a save may embed, and how much it is worth embedding: 0 for a take (it cannot be
    had again), 1 for a part's loaded stem or alignment source, 2 for an alignment cache's
    source, 3 for a cached stem.
*/
struct Embeddable
{
    juce::File file;
    int rank = 0;
};

/** The files a save may embed, in part order, without repeats (compared case-insensitively):
    recording, loaded stem, alignment source, cached stems, cached alignment sources, each
    only when it exists inside the instance folder.
*/
std::vector<Embeddable> embeddableFiles (const std::vector<UiSession>& parts, const juce::File& dir)
{
    std::vector<Embeddable> files;
    juce::StringArray seen;

    auto consider = [&] (const juce::File& f, int rank)
    {
        if (f == juce::File() || ! f.existsAsFile() || ! f.isAChildOf (dir))
            return;

        if (seen.contains (f.getFullPathName(), true))
            return;

        seen.add (f.getFullPathName());
        files.push_back ({ f, rank });
    };

    for (auto& p : parts)
    {
        consider (p.recordingFile, 0);
        consider (p.loadedStemFile, 1);
        consider (p.alignSource, 1);

        for (auto [list, rank] : { std::pair (&p.stemCacheVals, 3), std::pair (&p.alignCacheSource, 2) })
            for (auto& entry : *list)
                if (juce::File::isAbsolutePath (entry))
                    consider (juce::File (entry), rank);
    }

    return files;
}
} // namespace

int writeProjectState (juce::MemoryBlock& dest, const juce::String& instanceId, int currentPartIdx,
                       const std::vector<UiSession>& parts, const juce::File& dir, juce::int64 budgetBytes)
{
    const auto xml = projectStateXml (instanceId, currentPartIdx, parts, dir)->toString();
    const auto files = embeddableFiles (parts, dir);

    struct Entry { juce::File file; juce::String path; juce::int64 size; };
    std::vector<Entry> all;
    all.reserve (files.size());

    for (auto& f : files)
        all.push_back ({ f.file, f.file.getRelativePathFrom (dir), juce::jmax ((juce::int64) 0, f.file.getSize()) });

    const auto entrySize = [] (const Entry& e) { return textSize (e.path) + sizeof (juce::int64) + (size_t) e.size; };
    size_t total = sizeof (juce::uint32) + textSize (xml) + sizeof (juce::int32);

    // Takes always go in; the rest by worth until the next file would pass the budget. What
    // stays out is still named by the document and stays on this machine.
    std::vector<size_t> byWorth (files.size());
    std::iota (byWorth.begin(), byWorth.end(), (size_t) 0);
    std::stable_sort (byWorth.begin(), byWorth.end(), [&files] (size_t a, size_t b) { return files[a].rank < files[b].rank; });
    std::vector<bool> embedded (files.size(), false);

    for (const auto index : byWorth)
    {
        if (files[index].rank > 0 && (juce::int64) (total + entrySize (all[index])) > budgetBytes)
            break;

        total += entrySize (all[index]);
        embedded[index] = true;
    }

    std::vector<Entry> entries;

    for (size_t index = 0; index < all.size(); ++index)
        if (embedded[index])
            entries.push_back (std::move (all[index]));

    dest.setSize (total, false);
    BlobWriter out (dest);

    {
        BlockPrefault pages (static_cast<char*> (dest.getData()), dest.getSize());
        out.int32 ((juce::int32) stateTag);
        out.text (xml);
        out.int32 ((juce::int32) entries.size());

        for (auto& e : entries)
        {
            out.text (e.path);
            writeEntryData (out, pages, e.file, e.size);
        }
    }

    // Files that shrank while being read leave the end of the block unused.
    dest.setSize (out.size());
    return (int) (files.size() - entries.size());
}
} // namespace ond
