/*
 * Tests ond::AudioRecorder when the disk stalls and when it stops with no file. The test writes
 * the blocks itself, as the audio thread would. Meanwhile a DiskStall client on the recorder's
 * background thread holds the writer back for a while. The file must keep the input's length, with
 * the blocks the FIFO had no room for replaced by silence.
 */
#include "plugin/AudioRecorder.h"

#include "DiskStall.h"

#include <gtest/gtest.h>

namespace
{
using ondtest::DiskStall;

constexpr double rate = 48000.0;
constexpr int blockSize = 512;

float magnitude (juce::AudioFormatReader& reader, double fromSec, double toSec)
{
    // The span is taken at the test rate: 0.05 to 0.2 s reads 7200 samples from sample 2400, and
    // the peak covers every channel.
    const auto start = (juce::int64) (fromSec * rate);
    const auto n = (int) ((toSec - fromSec) * rate);
    juce::AudioBuffer<float> buffer ((int) reader.numChannels, n);
    reader.read (&buffer, 0, n, start, true, true);
    return buffer.getMagnitude (0, n);
}
} // namespace

TEST (AudioRecorder, BlocksTheFifoHasNoRoomForBecomeSilenceInTheirPlace)
{
    const auto file = juce::File::createTempFile (".ogg");
    // A quarter second at 48 kHz is 12000 samples, room for about 23 blocks of 512.
    ond::AudioRecorder recorder (0.25); // a FIFO of a quarter second
    juce::String error;
    ASSERT_TRUE (recorder.startNewFile (file, rate, 2, error)) << error;
    recorder.recording = true;

    juce::AudioBuffer<float> block (2, blockSize);
    juce::int64 phase = 0;
    // The phase carries across blocks, so the sine runs on without a break from block to block.
    auto nextBlock = [&]
    {
        for (int i = 0; i < blockSize; ++i, ++phase)
        {
            const auto v = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 330.0 * (double) phase / rate);
            block.setSample (0, i, v);
            block.setSample (1, i, v);
        }
        recorder.writeBlock (block);
    };

    // One second while the disk stands still: a quarter fits, the rest is owed as silence.
    DiskStall stall (2000);
    recorder.backgroundThread.addTimeSliceClient (&stall);
    // Writing starts only once the stall is under way, so the FIFO fills with nothing draining it.
    ASSERT_TRUE (stall.started.wait (2000));
    // 48000 / 512 is 93.75, so 93 blocks, 47616 samples, are written during the stall; only about
    // the first quarter second fits.
    const auto stalledBlocks = (int) (1.0 * rate / blockSize);
    for (int i = 0; i < stalledBlocks; ++i)
        nextBlock();

    while (! stall.over)
        juce::Thread::sleep (10);

    // Then a second at the host's pace: the silence goes first, the signal after it.
    const auto pacedBlocks = (int) (1.0 * rate / blockSize);
    for (int i = 0; i < pacedBlocks; ++i)
    {
        nextBlock();
        // The 10 ms sleep is close to one block's 10.7 ms at 48 kHz, letting the writer keep up
        // with the FIFO.
        juce::Thread::sleep (10);
    }

    recorder.stopRecording();
    // 186 blocks of 512 samples make 95232 samples: every block counts, whether written as signal
    // or as silence.
    const auto total = (juce::int64) (stalledBlocks + pacedBlocks) * blockSize;
    EXPECT_EQ (recorder.samplesWritten.load(), total);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, total) << "the file is as long as the input";
    // The windows fall in the part that fitted, the part that was dropped, and the last quarter
    // second, which was written after the stall.
    EXPECT_NEAR (magnitude (*reader, 0.05, 0.2), 0.5f, 0.05f) << "what fitted is the signal";
    EXPECT_LT (magnitude (*reader, 0.4, 0.9), 0.01f) << "what did not fit is silence";
    EXPECT_NEAR (magnitude (*reader, total / rate - 0.3, total / rate - 0.05), 0.5f, 0.05f)
        << "the signal after the stall keeps its place";

    file.deleteFile();
}

TEST (AudioRecorder, StoppingWithoutAFileClearsRecording)
{
    ond::AudioRecorder recorder;
    // No file is open, so stopRecording must clear both flags by itself.
    recorder.recording = true; // as the audio thread would set it for an armed take
    recorder.stopRecording();
    EXPECT_FALSE (recorder.recording.load());
    EXPECT_FALSE (recorder.active.load());
}
