/*
 * Loads a saved Ardour session into an XML tree, edits it in memory and writes it back with save.
 * Every member other than file and save reads the tree without checking it, so load must have
 * succeeded first. Range edits convert samples to the session's tick unit through the tempo map's
 * rate. insert finds a plug-in's Processor element: a VST3 state is decoded from that element's
 * base64 chunk, and an LV2 state is read from a state.ttl file beside the session. setLv2State
 * writes its file at once, while every other edit reaches disk only through save.
 */
#include "SessionFile.h"

#include <cstring>

namespace ardourtest
{
namespace
{
/** The VST3 preset stream (Steinberg's preset file layout) that Ardour keeps a VST3 plug-in's
    state in: "VST3", version, class id (32 ASCII characters), the chunk list's offset, the
    chunks' data, then "List", the number of chunks and each chunk's id, offset and size.
*/
constexpr int presetHeaderSize = 48, classIdEnd = 40;

// Checks the 48-byte header and its magic, then jumps to the int64 at byte 40 that holds the list
// offset and reads the 'List' tag and the count. It then walks 20-byte entries (4-byte id, int64
// offset, int64 size, little-endian as JUCE's stream reads them) and copies the first entry whose
// id matches and whose bytes lie inside the preset. Example: a 100-byte 'Comp' chunk at 48 puts
// the list at 148, and 48 + 100 fits the 176-byte preset, so bytes 48 to 147 come back.
std::optional<juce::MemoryBlock> presetChunk (const juce::MemoryBlock& preset, const char* id)
{
    juce::MemoryInputStream in (preset, false);

    if (preset.getSize() < (size_t) presetHeaderSize || std::memcmp (preset.getData(), "VST3", 4) != 0)
        return std::nullopt;

    in.setPosition (classIdEnd);
    in.setPosition (in.readInt64());
    char list[4] {};

    if (in.read (list, 4) != 4 || std::memcmp (list, "List", 4) != 0)
        return std::nullopt;

    // A negative count reads nothing, and the exhaustion check ends the walk when the count is
    // larger than the entries the bytes hold.
    for (auto count = in.readInt(); count > 0 && ! in.isExhausted(); --count)
    {
        char chunkId[4] {};
        in.read (chunkId, 4);
        const auto offset = in.readInt64(), size = in.readInt64();

        // Entries with a negative offset or size, or that reach past the end, are skipped and the
        // walk goes on.
        if (std::memcmp (chunkId, id, 4) == 0 && offset >= 0 && size >= 0 && (size_t) (offset + size) <= preset.getSize())
            return juce::MemoryBlock (static_cast<const char*> (preset.getData()) + offset, (size_t) size);
    }

    return std::nullopt;
}

/** The text of the LV2 state's one property, JUCE's plug-in state as a string, in state.ttl. */
juce::Range<int> lv2StateString (const juce::String& ttl)
{
    // Takes the text between the first double quote after the key and the next quote. A missing
    // key, opening quote or closing quote gives an empty range; a missing opening quote makes
    // start 0, which the next line treats as not found.
    const auto key = ttl.indexOf (":StateString>");
    const auto start = key < 0 ? -1 : ttl.indexOfChar (key, '"') + 1;
    const auto end = start <= 0 ? -1 : ttl.indexOfChar (start, '"');
    return end < 0 ? juce::Range<int>() : juce::Range<int> (start, end);
}
} // namespace

SessionFile::SessionFile (const juce::File& sessionFolder, const juce::String& sessionName)
    : folder (sessionFolder), name (sessionName)
{
}

bool SessionFile::load()
{
    // A missing or malformed file leaves xml null. A parsed file whose root is not Session is kept
    // but reported as false.
    xml = juce::XmlDocument::parse (file());
    return xml != nullptr && xml->hasTagName ("Session");
}

bool SessionFile::save() const { return xml != nullptr && xml->writeTo (file()); }

double SessionFile::sampleRate() const { return xml->getDoubleAttribute ("sample-rate"); }

juce::int64 SessionFile::ticksPerSample() const
{
    // Ardour 7 keeps timeline positions in "superclock" ticks ("a" before the number), a whole
    // number of them a sample at the usual rates.
    const auto* tempoMap = xml->getChildByName ("TempoMap");
    // The rate is truncated to whole hertz. A missing tempo map or a zero rate gives 0, which
    // callers test for before dividing. Example: 282240000 ticks a second at 48000 Hz gives 5880
    // ticks a sample.
    const auto rate = (juce::int64) sampleRate();

    if (tempoMap == nullptr || rate <= 0)
        return 0;

    return tempoMap->getStringAttribute ("superclocks-per-second").getLargeIntValue() / rate;
}

bool SessionFile::setRange (juce::int64 endSample)
{
    auto* locations = xml->getChildByName ("Locations");

    if (locations == nullptr || ticksPerSample() <= 0)
        return false;

    for (auto* location = locations->getFirstChildElement(); location != nullptr;)
    {
        // The next sibling is read first because removeChildElement with true deletes the element.
        auto* next = location->getNextElement();
        if (location->getStringAttribute ("flags").contains ("IsSessionRange"))
            locations->removeChildElement (location, true);
        location = next;
    }

    // The root's id-counter is raised and its new value used as the new Location's id; a missing
    // counter yields id 1.
    const auto id = xml->getStringAttribute ("id-counter").getLargeIntValue() + 1;
    xml->setAttribute ("id-counter", juce::String (id));

    auto* range = locations->createNewChildElement ("Location");
    range->setAttribute ("id", juce::String (id));
    range->setAttribute ("name", "session");
    range->setAttribute ("start", "a0");
    range->setAttribute ("end", "a" + juce::String (endSample * ticksPerSample()));
    range->setAttribute ("flags", "IsSessionRange");
    range->setAttribute ("locked", "0");
    range->setAttribute ("timestamp", "0");
    range->setAttribute ("cue", "0");
    return true;
}

juce::int64 SessionFile::rangeLength() const
{
    auto* locations = xml->getChildByName ("Locations");

    // Only the first session-range Location counts. Its 'a' prefixes are dropped and end minus
    // start is divided by the tick rate, so a0 to a282240000 at 5880 gives 48000.
    if (locations != nullptr && ticksPerSample() > 0)
        for (auto* location : locations->getChildWithTagNameIterator ("Location"))
            if (location->getStringAttribute ("flags").contains ("IsSessionRange"))
                return (location->getStringAttribute ("end").substring (1).getLargeIntValue()
                        - location->getStringAttribute ("start").substring (1).getLargeIntValue()) / ticksPerSample();

    return -1;
}

juce::XmlElement* SessionFile::insert (const juce::String& type) const
{
    // Routes are searched in document order, with each Route's Processors in turn. The element
    // returned belongs to xml and lives until the tree is reloaded or the element is removed.
    if (auto* routes = xml->getChildByName ("Routes"))
        for (auto* route : routes->getChildWithTagNameIterator ("Route"))
            for (auto* processor : route->getChildWithTagNameIterator ("Processor"))
                if (processor->getStringAttribute ("type") == type)
                    return processor;

    return nullptr;
}

bool SessionFile::setActive (const juce::String& type, bool active)
{
    auto* processor = insert (type);

    if (processor != nullptr)
        processor->setAttribute ("active", active ? "1" : "0");

    return processor != nullptr;
}

juce::XmlElement* SessionFile::vst3Chunk() const
{
    auto* processor = insert ("vst3");
    auto* state = processor != nullptr ? processor->getChildByName ("vst3") : nullptr;
    return state != nullptr ? state->getChildByName ("chunk") : nullptr;
}

std::optional<juce::MemoryBlock> SessionFile::vst3Component() const
{
    auto* chunk = vst3Chunk();
    juce::MemoryOutputStream preset;

    if (chunk == nullptr || ! juce::Base64::convertFromBase64 (preset, chunk->getAllSubText().trim()))
        return std::nullopt;

    return presetChunk (preset.getMemoryBlock(), "Comp");
}

bool SessionFile::setVst3Component (const juce::MemoryBlock& state)
{
    auto* chunk = vst3Chunk();
    juce::MemoryOutputStream saved;

    if (chunk == nullptr || ! juce::Base64::convertFromBase64 (saved, chunk->getAllSubText().trim())
        || saved.getDataSize() < (size_t) presetHeaderSize)
        return false;

    // Ardour's own header (the plug-in's class id), then the state as the only chunk.
    juce::MemoryOutputStream preset;
    // Magic, version and class id are kept from the saved stream. The list offset then follows the
    // 48-byte header and the state, so a 100-byte state puts the list at 148 in a 176-byte stream.
    // Any other chunk the saved stream held is dropped.
    preset.write (saved.getData(), classIdEnd);
    preset.writeInt64 (presetHeaderSize + (juce::int64) state.getSize());
    preset << state;
    preset.write ("List", 4);
    preset.writeInt (1);
    preset.write ("Comp", 4);
    preset.writeInt64 (presetHeaderSize);
    preset.writeInt64 ((juce::int64) state.getSize());

    chunk->deleteAllTextElements();
    chunk->addTextElement (juce::Base64::toBase64 (preset.getData(), preset.getDataSize()));
    return true;
}

juce::File SessionFile::lv2StateFile() const
{
    auto* processor = insert ("lv2");
    auto* state = processor != nullptr ? processor->getChildByName ("lv2") : nullptr;

    // Empty when there is no lv2 insert, no lv2 child or no state-dir; the path is built without
    // checking that the file exists.
    if (state == nullptr || ! state->hasAttribute ("state-dir"))
        return {};

    return folder.getChildFile ("plugins").getChildFile (processor->getStringAttribute ("id"))
        .getChildFile (state->getStringAttribute ("state-dir")).getChildFile ("state.ttl");
}

std::optional<juce::MemoryBlock> SessionFile::lv2State() const
{
    const auto ttl = lv2StateFile().loadFileAsString();
    const auto text = lv2StateString (ttl);
    juce::MemoryBlock state;

    // MemoryBlock's text encoding is JUCE's own, not the standard base64 used for the VST3 chunk.
    // setLv2State writes the same encoding, so the two round-trip.
    if (text.isEmpty() || ! state.fromBase64Encoding (ttl.substring (text.getStart(), text.getEnd())))
        return std::nullopt;

    return state;
}

bool SessionFile::setLv2State (const juce::MemoryBlock& state)
{
    const auto file = lv2StateFile();
    const auto ttl = file.loadFileAsString();
    const auto text = lv2StateString (ttl);

    // Nothing is written when the property is missing. Otherwise only the quoted text changes, and
    // the file is written back as 8-bit text with LF line endings.
    return ! text.isEmpty()
        && file.replaceWithText (ttl.replaceSection (text.getStart(), text.getLength(), state.toBase64Encoding()), false, false, "\n");
}
} // namespace ardourtest
