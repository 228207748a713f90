#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace ondtest
{
/** A saved project state taken apart (or to be put together) by the tests, written
    independently of the plug-in's own state code: tag, XML text, file entries.
*/
struct StateBlob
{
    struct Entry
    {
        juce::String path;
        juce::MemoryBlock data;
        std::optional<juce::int64> declaredLength; ///< when set, written instead of data.getSize()
    };

    juce::uint32 tag = 0x4F4E4431;
    juce::String xml;
    std::vector<Entry> entries;
    std::optional<juce::int32> declaredCount; ///< when set, written instead of entries.size()
    size_t trailingBytes = 0;

    juce::MemoryBlock build() const
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt ((int) tag);
        out.writeString (xml);
        out.writeInt (declaredCount.value_or ((juce::int32) entries.size()));

        for (auto& e : entries)
        {
            out.writeString (e.path);
            out.writeInt64 (e.declaredLength.value_or ((juce::int64) e.data.getSize()));
            out.write (e.data.getData(), e.data.getSize());
        }

        out.flush();
        return block;
    }

    /** Takes a well-formed blob apart; `ok` is false when it is not one. Bytes after the last
        entry (a host's own data behind the state) are counted in `trailingBytes`.
    */
    static StateBlob parse (const juce::MemoryBlock& block, bool& ok)
    {
        StateBlob b;
        juce::MemoryInputStream in (block, false);
        b.tag = (juce::uint32) in.readInt();
        b.xml = in.readString();
        const auto count = in.readInt();
        ok = b.tag == 0x4F4E4431 && count >= 0;

        for (int i = 0; ok && i < count; ++i)
        {
            Entry e;
            e.path = in.readString();
            const auto length = in.readInt64();
            ok = length >= 0 && length <= in.getNumBytesRemaining();

            if (ok)
                in.readIntoMemoryBlock (e.data, (ssize_t) length);

            b.entries.push_back (std::move (e));
        }

        b.trailingBytes = (size_t) in.getNumBytesRemaining();
        return b;
    }

    const Entry* find (const juce::String& path) const
    {
        for (auto& e : entries)
            if (e.path == path)
                return &e;

        return nullptr;
    }
};

/** An "OndalureState" document with `numParts` parts (each only "valid" set). */
inline juce::String stateXml (const juce::String& instanceId, int numParts, const juce::String& extraRootAttributes = {},
                              const juce::String& partAttributes = "valid=\"1\"")
{
    juce::String xml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OndalureState instanceId=\"" + instanceId + "\" "
                      + extraRootAttributes + "><Parts>");

    for (int i = 0; i < numParts; ++i)
        xml << "<Part " << partAttributes << "/>";

    return xml + "</Parts></OndalureState>";
}
} // namespace ondtest
