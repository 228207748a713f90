#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace ondtest
{
/** The header of a WAV file written byte by byte, so that it can say what a hostile file
    says: a header JUCE's reader trusts and then loops on for ever.
*/
struct WavHeader
{
    int formatTag = 1; ///< 1 PCM, 3 float
    int channels = 2;
    juce::uint32 rate = 44100;
    int bits = 16;
    juce::uint32 dataBytes = 2000;                 ///< bytes of (silent) data written
    std::optional<juce::uint32> declaredDataBytes; ///< the data chunk's size field, when not dataBytes
    std::optional<size_t> cutAt;                   ///< the file ends after this many bytes

    juce::MemoryBlock bytes() const
    {
        juce::MemoryOutputStream out;
        const auto frameBytes = channels * bits / 8;
        out.write ("RIFF", 4);
        out.writeInt ((int) (36 + dataBytes));
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort ((short) formatTag);
        out.writeShort ((short) channels);
        out.writeInt ((int) rate);
        out.writeInt ((int) rate * frameBytes);
        out.writeShort ((short) frameBytes);
        out.writeShort ((short) bits);
        out.write ("data", 4);
        out.writeInt ((int) declaredDataBytes.value_or (dataBytes));
        out.writeRepeatedByte (0, dataBytes);

        juce::MemoryBlock block (out.getData(), out.getDataSize());
        if (cutAt.has_value())
            block.setSize (juce::jmin (*cutAt, block.getSize()));

        return block;
    }
};

/** The WAV that hangs JUCE 7's reader: 2 KB that claim 1500 channels of 32 bits (a frame
    wider than the reader's buffer) and a data chunk of a thousand such frames.
*/
inline juce::MemoryBlock wavOf1500Channels()
{
    WavHeader h;
    h.channels = 1500;
    h.bits = 32;
    h.dataBytes = 2000;
    h.declaredDataBytes = 1500u * 4u * 1000u;
    return h.bytes();
}

/** An AIFF file (big-endian) of `frames` frames whose header claims `channels` channels. */
inline juce::MemoryBlock aiffBytes (int channels, int bits, juce::uint32 frames, juce::uint32 dataBytes)
{
    juce::MemoryOutputStream out;
    out.write ("FORM", 4);
    out.writeIntBigEndian ((int) (4 + 26 + 16 + dataBytes));
    out.write ("AIFFCOMM", 8);
    out.writeIntBigEndian (18);
    out.writeShortBigEndian ((short) channels);
    out.writeIntBigEndian ((int) frames);
    out.writeShortBigEndian ((short) bits);
    const juce::uint8 rate44100[10] { 0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0 }; // 80-bit extended
    out.write (rate44100, sizeof (rate44100));
    out.write ("SSND", 4);
    out.writeIntBigEndian ((int) (8 + dataBytes));
    out.writeIntBigEndian (0);
    out.writeIntBigEndian (0);
    out.writeRepeatedByte (0, dataBytes);
    return { out.getData(), out.getDataSize() };
}
} // namespace ondtest
