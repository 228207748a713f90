#include "WavHeaderCheck.h"

#include "AudioFileLimits.h"

namespace ond
{
namespace
{
constexpr int chunkId (const char (&name)[5])
{
    return (int) ((juce::uint32) (juce::uint8) name[0] | ((juce::uint32) (juce::uint8) name[1] << 8)
                  | ((juce::uint32) (juce::uint8) name[2] << 16) | ((juce::uint32) (juce::uint8) name[3] << 24));
}

constexpr int pcmTag = 1, floatTag = 3, extensibleTag = 0xFFFE;

/** The bytes of the extensible sub-format GUID after its first field (the format tag). */
constexpr juce::uint8 subFormatTail[12] { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 };

struct Format
{
    int channels = 0, bitsPerSample = 0, bytesPerFrame = 0;
    double rate = 0.0;
};

/** The format tag an extensible "fmt " chunk stands for; 0 for any other sub-format. */
int extensibleTagOf (juce::InputStream& in)
{
    in.skipNextBytes (8); // cbSize, valid bits, channel mask
    const auto tag = (juce::uint32) in.readInt();
    juce::uint8 rest[sizeof (subFormatTail)] {};

    if (in.read (rest, sizeof (rest)) != (int) sizeof (rest) || std::memcmp (rest, subFormatTail, sizeof (rest)) != 0)
        return 0;

    return (int) tag;
}

/** Reads a "fmt " chunk of `size` bytes; says what is wrong with it, if anything. */
juce::String readFormat (juce::InputStream& in, juce::uint32 size, Format& format)
{
    if (size < 16)
        return "its format chunk is cut short";

    auto tag = (int) (juce::uint16) in.readShort();
    format.channels = (int) (juce::uint16) in.readShort();
    format.rate = (double) (juce::uint32) in.readInt();
    in.skipNextBytes (6); // bytes per second, block align
    format.bitsPerSample = (int) (juce::uint16) in.readShort();

    if (tag == extensibleTag)
        tag = size >= 40 ? extensibleTagOf (in) : 0;

    if (tag != pcmTag && tag != floatTag)
        return "it uses an unknown sample format";

    if (format.channels < 1 || format.channels > audiolimits::maxChannels)
        return "it has " + juce::String (format.channels) + " channels (at most "
               + juce::String (audiolimits::maxChannels) + ")";

    const auto bits = format.bitsPerSample;
    const auto knownBits = tag == floatTag ? bits == 32 : (bits == 8 || bits == 16 || bits == 24 || bits == 32);

    if (! knownBits)
        return "it uses an unknown sample format (" + juce::String (bits) + " bits)";

    if (format.rate < audiolimits::minRate || format.rate > audiolimits::maxRate)
        return "its sample rate of " + juce::String ((juce::int64) format.rate) + " Hz is out of range";

    format.bytesPerFrame = format.channels * bits / 8;
    return {};
}
} // namespace

juce::String wavHeaderProblem (juce::InputStream& in)
{
    const auto total = in.getTotalLength();

    if (! in.setPosition (0))
        return "it cannot be read";

    const auto riff = in.readInt();
    const auto rf64 = riff == chunkId ("RF64");

    if (riff != chunkId ("RIFF") && ! rf64)
        return {};

    in.skipNextBytes (4); // the RIFF size: writers get it wrong; each chunk is checked against the file instead

    if (in.readInt() != chunkId ("WAVE"))
        return {};

    Format format;
    bool haveFormat = false, haveData = false;
    juce::int64 rf64DataBytes = 0;

    while (in.getPosition() + 8 <= total)
    {
        const auto id = in.readInt();
        const auto size = (juce::uint32) in.readInt();
        const auto start = in.getPosition();
        // JUCE takes an RF64 file's data size from its "ds64" chunk when that names one.
        const auto bytes = id == chunkId ("data") && rf64 && rf64DataBytes > 0 ? rf64DataBytes : (juce::int64) size;

        // The pad byte of the last chunk is often missing; the chunk itself must be there.
        if (bytes > total - start)
            return "a chunk claims more bytes than the file holds";

        if (id == chunkId ("ds64"))
        {
            if (! rf64 || size < 28)
                return "its RF64 size chunk is damaged";

            in.skipNextBytes (8); // the RIFF size
            rf64DataBytes = in.readInt64();
        }
        else if (id == chunkId ("fmt "))
        {
            if (haveFormat || haveData)
                return "its format chunks are out of order";

            if (const auto problem = readFormat (in, size, format); problem.isNotEmpty())
                return problem;

            haveFormat = true;
        }
        else if (id == chunkId ("data"))
        {
            if (! haveFormat || haveData)
                return "its data chunk comes without a format";

            if ((double) (bytes / format.bytesPerFrame) > audiolimits::maxSeconds * format.rate)
                return "it claims to last more than " + juce::String ((int) (audiolimits::maxSeconds / 3600.0)) + " hours";

            haveData = true;
        }

        in.setPosition (start + bytes + (bytes & 1));
    }

    if (! haveFormat || ! haveData)
        return "its header is incomplete";

    return {};
}
} // namespace ond
