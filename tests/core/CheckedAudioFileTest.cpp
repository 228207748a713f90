// The one checked way to open audio: hostile headers are refused before JUCE's readers see
// them, ordinary files open, and a thumbnail never gets a stream of a refused file.

#include "HostileAudio.h"
#include "core/CheckedAudioFile.h"
#include "core/CheckedAudioSource.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

using ondtest::WavHeader;

namespace
{
// Each test writes into a unique temp folder, which is created on the first write and removed with
// all its contents afterwards.
class CheckedAudioFileTest : public ::testing::Test
{
protected:
    void TearDown() override { folder.deleteRecursively(); }

    juce::File write (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        folder.createDirectory();
        const auto file = folder.getChildFile (name);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    /** A second of noise written by JUCE's own writer for `format`. */
    juce::File writeAudio (const juce::String& name, juce::AudioFormat& format, int channels, double rate, int bits)
    {
        folder.createDirectory();
        const auto file = folder.getChildFile (name);
        auto out = file.createOutputStream();
        // When createWriterFor succeeds, the writer owns the stream, so out gives it up at release
        // instead of deleting it a second time.
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (out.get(), rate, (unsigned int) channels, bits, {}, 0));
        EXPECT_NE (writer, nullptr);
        out.release();

        // One second of frames, the length OrdinaryFilesOpen expects within 1%.
        juce::AudioBuffer<float> noise (channels, (int) rate);
        // The fixed seed gives the same noise on every run, with values within ±0.25.
        juce::Random random (7);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < noise.getNumSamples(); ++i)
                noise.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);

        writer->writeFromAudioSampleBuffer (noise, 0, noise.getNumSamples());
        // The writer is destroyed on return, which completes the file before a test opens it.
        return file;
    }

    juce::File folder = juce::File::createTempFile ("checked-audio");
};

/** A reader whose fields say whatever a test wants, as a compressed format's reader would. */
struct DeclaredReader final : juce::AudioFormatReader
{
    // Takes no stream, so only the declared fields matter. The default format name is one that the
    // AbsurdLengthsAreRefused cases treat as compressed.
    DeclaredReader (juce::int64 frames, double rate, const juce::String& format = "Ogg-Vorbis file")
        : juce::AudioFormatReader (nullptr, format)
    {
        numChannels = 2;
        bitsPerSample = 16;
        usesFloatingPointData = false;
        sampleRate = rate;
        lengthInSamples = frames;
    }

    // Reading always fails; only the header fields are under test.
    bool readSamples (int* const*, int, int, juce::int64, int) override { return false; }
};
} // namespace

TEST_F (CheckedAudioFileTest, HostileHeadersAreRefusedWithAReason)
{
    // Each case starts from the default WavHeader and changes a field or two, so one fault is
    // tested at a time.
    const auto header = [] (std::function<void (WavHeader&)> change)
    {
        WavHeader h;
        change (h);
        return h.bytes();
    };

    struct Case { const char* name; juce::MemoryBlock bytes; const char* reason; };
    const std::vector<Case> cases {
        { "1500 channels in 2 KB", ondtest::wavOf1500Channels(), "1500 channels" },
        { "no channels", header ([] (WavHeader& h) { h.channels = 0; }), "0 channels" },
        { "nine channels", header ([] (WavHeader& h) { h.channels = 9; h.dataBytes = 1800; }), "9 channels" },
        { "ADPCM format tag", header ([] (WavHeader& h) { h.formatTag = 2; }), "unknown sample format" },
        { "13 bits", header ([] (WavHeader& h) { h.bits = 13; }), "13 bits" },
        { "16-bit float", header ([] (WavHeader& h) { h.formatTag = 3; }), "16 bits" },
        { "1 Hz", header ([] (WavHeader& h) { h.rate = 1; }), "sample rate" },
        { "4 GHz", header ([] (WavHeader& h) { h.rate = 4000000000u; }), "sample rate" },
        { "data chunk larger than the file", header ([] (WavHeader& h) { h.declaredDataBytes = 0x7FFFFFF0u; }), "more bytes" },
        { "header cut in the format chunk", header ([] (WavHeader& h) { h.cutAt = 30; }), "more bytes" },
        { "no data chunk", header ([] (WavHeader& h) { h.cutAt = 36; }), "incomplete" },
        { "AIFF of 1500 channels", ondtest::aiffBytes (1500, 32, 1000, 2000), "1500 channels" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Spaces become underscores and the AIFF case gets .aiff, so 'no channels' is written as
        // no_channels.wav.
        const auto file = write (juce::String (c.name).replaceCharacter (' ', '_') + (juce::String (c.name).startsWith ("AIFF") ? ".aiff" : ".wav"),
                                 c.bytes);
        juce::String whyNot;

        EXPECT_EQ (ond::CheckedAudioFile::open (file, &whyNot), nullptr);
        EXPECT_TRUE (whyNot.contains (c.reason)) << whyNot;
        // The reason must name the file as well as the fault.
        EXPECT_TRUE (whyNot.contains (file.getFileName())) << whyNot;

        ond::CheckedAudioSource source (file);
        // createInputStream returns an owned pointer, which is wrapped so that any stream it
        // returns is freed.
        EXPECT_EQ (std::unique_ptr<juce::InputStream> (source.createInputStream()), nullptr);
    }
}

TEST_F (CheckedAudioFileTest, WhatIsNoPlainAudioFileIsRefusedWhateverItsName)
{
    // A refused WAV under a compressed-format name must still be refused.
    const auto disguised = write ("recording_p0.ogg", ondtest::wavOf1500Channels());

    // Besides the disguised file, the cases are an endless device, a folder and a path that does
    // not exist.
    for (const auto& file : { disguised, juce::File ("/dev/zero"), folder, folder.getChildFile ("missing.wav") })
    {
        SCOPED_TRACE (file.getFullPathName());
        EXPECT_EQ (ond::CheckedAudioFile::open (file), nullptr);
    }
}

TEST_F (CheckedAudioFileTest, AbsurdLengthsAreRefused)
{
    // readerProblem takes the reader and the file's size in bytes. 1000 uncompressed frames cannot
    // fit in 1000 bytes. 476,280,000 frames (3 hours at 44.1 kHz) pass in 1000 bytes when
    // compressed. 793,800,000 frames (5 hours) fail on length even in 1 GiB, and a negative length
    // fails too.
    EXPECT_TRUE (ond::CheckedAudioFile::readerProblem (DeclaredReader (1000, 44100.0, "WAV file"), 1000).contains ("more audio than"))
        << "uncompressed frames must fit in the file";
    EXPECT_TRUE (ond::CheckedAudioFile::readerProblem (DeclaredReader (44100LL * 3600 * 3, 44100.0), 1000).isEmpty())
        << "a compressed file may hold hours in few bytes";
    EXPECT_TRUE (ond::CheckedAudioFile::readerProblem (DeclaredReader (44100LL * 3600 * 5, 44100.0), 1 << 30).contains ("length"));
    EXPECT_TRUE (ond::CheckedAudioFile::readerProblem (DeclaredReader (-1, 44100.0), 1000).contains ("length"));
}

TEST_F (CheckedAudioFileTest, OrdinaryFilesOpen)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    // Each format writes one second through writeAudio. The reader must report the channels and
    // rate exactly and the length within 1%, for example 48000 ± 480 frames.
    struct Case { juce::File file; int channels; double rate; };
    const std::vector<Case> cases {
        { writeAudio ("stereo.wav", wav, 2, 44100.0, 16), 2, 44100.0 },
        { writeAudio ("float.wav", wav, 1, 48000.0, 32), 1, 48000.0 },
        { writeAudio ("eight.wav", wav, 8, 96000.0, 24), 8, 96000.0 },
        { writeAudio ("mono.aiff", aiff, 1, 22050.0, 16), 1, 22050.0 },
        { writeAudio ("stem.flac", flac, 2, 44100.0, 24), 2, 44100.0 },
        { writeAudio ("recording_p0.ogg", ogg, 2, 48000.0, 16), 2, 48000.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        juce::String whyNot;
        const auto reader = ond::CheckedAudioFile::open (c.file, &whyNot);

        ASSERT_NE (reader, nullptr) << whyNot;
        EXPECT_EQ ((int) reader->numChannels, c.channels);
        EXPECT_EQ (reader->sampleRate, c.rate);
        EXPECT_NEAR ((double) reader->lengthInSamples, c.rate, c.rate * 0.01);

        ond::CheckedAudioSource source (c.file);
        // A file that opens must also give the thumbnail source a stream.
        EXPECT_NE (std::unique_ptr<juce::InputStream> (source.createInputStream()), nullptr);
    }
}
