#include "ProjectStateReader.h"

#include "PartXml.h"
#include "core/WholeFile.h"

namespace ond
{
namespace
{
constexpr juce::uint32 stateTag = 0x4F4E4431; // "OND1"
constexpr int maxParts = 20;
constexpr int maxXmlDepth = 16;

/** The text of `length` bytes of UTF-8, each byte that does not begin a well-formed
    character (RFC 3629: no overlong forms, surrogates or values past U+10FFFF) replaced by
    "?". juce::String assumes valid UTF-8 and can overrun its buffer on anything else.
*/
juce::String validUtf8 (const char* bytes, size_t length)
{
    std::string out;
    out.reserve (length);

    for (size_t i = 0; i < length;)
    {
        const auto lead = (juce::uint8) bytes[i];
        const int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
        auto valid = extra >= 0 && i + (size_t) extra < length;
        juce::uint32 code = extra == 0 ? lead : extra == 1 ? (lead & 0x1Fu) : extra == 2 ? (lead & 0x0Fu) : (lead & 0x07u);

        for (int k = 1; valid && k <= extra; ++k)
        {
            const auto next = (juce::uint8) bytes[i + (size_t) k];
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3Fu);
        }

        static constexpr juce::uint32 smallest[] { 0, 0x80, 0x800, 0x10000 };
        valid = valid && code >= smallest[extra] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);

        if (valid)
        {
            out.append (bytes + i, (size_t) extra + 1);
            i += (size_t) extra + 1;
        }
        else
        {
            out += '?';
            ++i;
        }
    }

    return juce::String::fromUTF8 (out.data(), (int) out.size());
}

/** Reads the blob's numbers and texts; past the end, numbers read as 0 and texts as empty. */
class BlobReader
{
public:
    BlobReader (const char* blobData, size_t blobSize, size_t start)
        : data (blobData), size (blobSize), pos (juce::jmin (start, blobSize)) {}

    bool atEnd() const { return pos >= size; }
    size_t position() const { return pos; }
    size_t remaining() const { return size - pos; }

    juce::int32 int32()
    {
        juce::uint32 v = 0;
        return copy (&v, sizeof (v)) ? (juce::int32) juce::ByteOrder::swapIfBigEndian (v) : 0;
    }

    juce::int64 int64()
    {
        juce::uint64 v = 0;
        return copy (&v, sizeof (v)) ? (juce::int64) juce::ByteOrder::swapIfBigEndian (v) : 0;
    }

    /** Zero-terminated UTF-8 text; an unterminated text runs to the end of the blob. */
    juce::String text()
    {
        const auto* start = data + pos;
        const auto* zero = static_cast<const char*> (std::memchr (start, 0, remaining()));
        const auto length = zero != nullptr ? (size_t) (zero - start) : remaining();
        pos += zero != nullptr ? length + 1 : length;
        return validUtf8 (start, length);
    }

    /** Up to `wanted` bytes in place; returns how many there are. */
    size_t bytes (juce::int64 wanted, const char*& where)
    {
        const auto n = wanted > 0 ? (size_t) juce::jmin ((juce::uint64) wanted, (juce::uint64) remaining()) : 0;
        where = data + pos;
        pos += n;
        return n;
    }

private:
    bool copy (void* dest, size_t n)
    {
        if (remaining() < n)
        {
            pos = size;
            return false;
        }

        std::memcpy (dest, data + pos, n);
        pos += n;
        return true;
    }

    const char* data;
    size_t size;
    size_t pos;
};

using TextPointer = juce::String::CharPointerType;

/** True when `p` (just after an '&') starts a well-formed character reference: one of
    XML's five names, or the decimal or hexadecimal code of a valid character.
*/
bool isWellFormedReference (TextPointer p)
{
    for (auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        if (p.compareUpTo (juce::CharPointer_ASCII (name), (int) std::strlen (name)) == 0)
            return true;

    if (*p != '#')
        return false;

    ++p;
    const auto hex = *p == 'x' || *p == 'X';
    juce::uint32 code = 0;
    int digits = 0;

    for (p += hex ? 1 : 0; *p != ';'; ++p, ++digits)
    {
        const auto value = hex ? juce::CharacterFunctions::getHexDigitValue (*p) : (int) *p - '0';

        if (digits >= 7 || value < 0 || value >= (hex ? 16 : 10))
            return false;

        code = code * (hex ? 16u : 10u) + (juce::uint32) value;
    }

    // A character JUCE can hold: not NUL, not a surrogate, at most U+10FFFF.
    return digits > 0 && code != 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

bool isNameChar (juce::juce_wchar c)
{
    return c < 128 && (juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.');
}

void skipSpace (TextPointer& p)
{
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;
}

bool readName (TextPointer& p)
{
    if (! isNameChar (*p))
        return false;

    while (isNameChar (*p))
        ++p;

    return true;
}

/** Reads the attributes of a tag whose name has been read, and its end: "?>" for the
    declaration, else "/>" or ">".
*/
bool readTagRest (TextPointer& p, bool declaration, bool& selfClosing)
{
    for (;;)
    {
        const auto spaced = juce::CharacterFunctions::isWhitespace (*p);
        skipSpace (p);

        if (declaration ? (*p == '?' && p[1] == '>') : (*p == '>' || (*p == '/' && p[1] == '>')))
        {
            selfClosing = *p == '/';
            p += *p == '>' ? 1 : 2;
            return true;
        }

        if (! spaced || ! readName (p))
            return false;

        skipSpace (p);

        if (*p != '=')
            return false;

        ++p;
        skipSpace (p);
        const auto quote = *p;

        if (quote != '"' && quote != '\'')
            return false;

        for (++p; *p != quote; ++p)
            if (*p == 0 || *p == '<' || (*p == '&' && ! isWellFormedReference (p + 1)))
                return false;

        ++p;
    }
}

/** True for a document in the plain form the state writer produces: an optional XML
    declaration, then elements with quoted attributes nested at most `maxDepth` deep, text,
    and nothing after an '&' but well-formed character references. Comments, CDATA,
    document types, processing instructions and malformed tags are refused before parsing:
    JUCE's parser recurses per level, and spins for ever on some malformed input (for
    example text after a processing instruction inside an element).
*/
bool isPlainStateXml (const juce::String& xml, int maxDepth)
{
    auto p = xml.getCharPointer();
    auto selfClosing = false;
    skipSpace (p);

    if (*p == '<' && p[1] == '?')
    {
        p += 2;

        if (! readName (p) || ! readTagRest (p, true, selfClosing))
            return false;
    }

    for (int depth = 0; ! p.isEmpty();)
    {
        if (*p == '&')
        {
            if (! isWellFormedReference (p + 1))
                return false;

            ++p;
        }
        else if (*p != '<')
        {
            ++p;
        }
        else if (p[1] == '/')
        {
            p += 2;

            if (! readName (p))
                return false;

            skipSpace (p);

            if (*p != '>')
                return false;

            ++p;
            depth = juce::jmax (0, depth - 1);
        }
        else
        {
            ++p;

            if (! readName (p) || ! readTagRest (p, false, selfClosing))
                return false;

            if (! selfClosing && ++depth > maxDepth)
                return false;
        }
    }

    return true;
}

bool isPlainFolderName (const juce::String& id)
{
    return id.isNotEmpty() && id.length() <= 64
        && id.containsOnly ("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_-");
}
} // namespace

bool ProjectStateReader::open (const void* data, size_t size)
{
    blob = static_cast<const char*> (data);
    blobSize = data != nullptr ? size : 0;
    root.reset();

    BlobReader in (blob, blobSize, 0);

    if (in.remaining() < sizeof (juce::uint32) || (juce::uint32) in.int32() != stateTag)
        return false;

    const auto xml = in.text();
    filesOffset = in.position();

    if (! isPlainStateXml (xml, maxXmlDepth))
        return false;

    juce::XmlDocument document (xml);
    root = document.getDocumentElement();

    if (root == nullptr || ! root->getTagName().equalsIgnoreCase ("OndalureState"))
    {
        root.reset();
        return false;
    }

    return true;
}

juce::String ProjectStateReader::instanceId() const
{
    const auto id = root != nullptr ? root->getStringAttribute ("instanceId") : juce::String();
    return isPlainFolderName (id) ? id : juce::String();
}

int ProjectStateReader::currentPartIdx() const
{
    return root != nullptr ? root->getIntAttribute ("currentPartIdx", 0) : 0;
}

std::vector<UiSession> ProjectStateReader::readParts (const juce::File& dir) const
{
    std::vector<UiSession> parts;

    if (root == nullptr)
        return parts;

    for (auto* list : root->getChildIterator())
    {
        if (! list->getTagName().equalsIgnoreCase ("Parts"))
            continue;

        for (auto* part : list->getChildIterator())
        {
            if (parts.size() >= (size_t) maxParts)
                break;

            if (part->getTagName().equalsIgnoreCase ("Part"))
                parts.push_back (PartXml::read (*part, dir));
        }

        break;
    }

    return parts;
}

std::optional<juce::File> ProjectStateReader::entryTarget (const juce::String& path, const juce::File& dir)
{
    if (path.isEmpty() || juce::File::isAbsolutePath (path))
        return std::nullopt;

    juce::StringArray steps;
    steps.addTokens (path, "/\\", {});

    if (steps.contains (".."))
        return std::nullopt;

    const auto target = dir.getChildFile (path);

    if (! target.isAChildOf (dir))
        return std::nullopt;

    for (auto f = target; f != dir; f = f.getParentDirectory())
        if (f.isSymbolicLink())
            return std::nullopt;

    return target;
}

void ProjectStateReader::restoreFiles (const juce::File& dir)
{
    if (root == nullptr)
        return;

    BlobReader in (blob, blobSize, filesOffset);
    const auto count = in.int32();

    // Every entry takes at least 9 bytes, so a truncated blob ends the loop early.
    for (juce::int32 i = 0; i < count && ! in.atEnd(); ++i)
    {
        const auto path = in.text();
        const auto length = in.int64();
        const char* bytes = nullptr;
        const auto size = in.bytes (length, bytes);

        // An entry cut short by the end of the blob is damaged: keep the file as it is.
        if (size == 0 || (juce::int64) size != length)
            continue;

        const auto target = entryTarget (path, dir);

        if (! target.has_value() || target->isDirectory())
            continue;

        if (target->existsAsFile() && target->getSize() == (juce::int64) size)
            continue;

        replaceFileWith (*target, bytes, size);
    }
}
} // namespace ond
