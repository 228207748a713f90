#include "plugin/PluginProcessor.h"

#include "AllocationCounter.h"
#include "ScriptedPlayHead.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

class Recording : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor.setPlayHead (&head);
        processor.prepareToPlay (rate, blockSize);
        processor.loggedIn = true;
    }

    void TearDown() override { processor.setPlayHead (nullptr); }

    /** One block of a 220 Hz sine (left) and its inverse (right), continuing from the last block. */
    juce::AudioBuffer<float> runBlock()
    {
        juce::AudioBuffer<float> io (2, blockSize);

        for (int i = 0; i < blockSize; ++i, ++phase)
        {
            const auto v = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * (double) phase / rate);
            io.setSample (0, i, v);
            io.setSample (1, i, -v);
        }

        const juce::AudioBuffer<float> input (io);
        juce::MidiBuffer midi;
        processor.processBlock (io, midi);
        head.advance (blockSize, rate);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                EXPECT_EQ (io.getSample (ch, i), input.getSample (ch, i)) << "the input passes unchanged";

        return io;
    }

    void runBlocks (int n)
    {
        for (int i = 0; i < n; ++i)
            runBlock();
    }

    bool isArmed() const { return processor.armed && processor.recorder.active && ! processor.recorder.recording; }
    bool isRecording() const { return processor.armed && processor.recorder.active && processor.recorder.recording; }
    bool isIdle() const { return ! processor.armed && ! processor.recorder.active && ! processor.recorder.recording; }

    ondtest::ScriptedPlayHead head;
    OndalureAudioProcessor processor { ondtest::offlineAddresses() };
    juce::int64 phase = 0;
};
} // namespace

TEST_F (Recording, RecordArmsAndTheFirstMovingBlockStartsTheTake)
{
    processor.pressRecord();
    EXPECT_TRUE (isArmed());
    EXPECT_EQ (processor.recordingFile, processor.partRecordingFile (0));
    EXPECT_FALSE (processor.recStartValid.load());

    runBlocks (3); // host stopped: still waiting
    EXPECT_TRUE (isArmed());
    EXPECT_EQ (processor.recorder.samplesWritten.load(), 0);

    head.playing = true;
    head.seconds = 12.5;
    head.ppq = 25.0;
    head.numerator = 3;
    runBlock();

    EXPECT_TRUE (isRecording());
    EXPECT_TRUE (processor.recStartValid.load());
    EXPECT_DOUBLE_EQ (processor.recStartSec.load(), 12.5);
    EXPECT_DOUBLE_EQ (processor.recStartPpq.load(), 25.0);
    EXPECT_EQ (processor.recStartTsNum.load(), 3);
    EXPECT_EQ (processor.recorder.samplesWritten.load(), blockSize);
}

struct StillCase
{
    const char* name;
    int stillBlocks;
    bool stillRecording;
};

class RecordingStop : public Recording, public ::testing::WithParamInterface<StillCase> {};

TEST_P (RecordingStop, SixteenStillBlocksInARowStopTheTake)
{
    processor.pressRecord();
    head.playing = true;
    runBlocks (4);
    ASSERT_TRUE (isRecording());

    // The first block after the stop still reports the position the transport moved on to,
    // which counts as motion; the still blocks follow it.
    head.playing = false;
    runBlock();
    runBlocks (GetParam().stillBlocks);
    head.playing = true;
    runBlock();

    EXPECT_EQ (processor.recorder.recording.load(), GetParam().stillRecording);
    EXPECT_EQ (processor.armed.load(), GetParam().stillRecording);
    EXPECT_EQ (processor.recStoppedByHost.load(), ! GetParam().stillRecording);

    // The file stays open until the message thread takes the host's stop.
    EXPECT_TRUE (processor.recorder.active.load());
}

INSTANTIATE_TEST_SUITE_P (Blocks, RecordingStop,
                          ::testing::Values (StillCase { "fifteenThenMoving", 15, true },
                                             StillCase { "sixteen", 16, false }),
                          [] (const auto& c) { return std::string (c.param.name); });

TEST_F (Recording, TheFileDecodesToTheInputLengthWithBothChannels)
{
    processor.pressRecord();
    head.playing = true;
    constexpr int blocks = 100; // about 1.1 s, fed at the pace of a host
    for (int i = 0; i < blocks; ++i)
    {
        runBlock();
        juce::Thread::sleep (10);
    }

    processor.pressRecord();
    EXPECT_TRUE (isIdle());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (processor.recordingFile));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->getFormatName(), "Ogg-Vorbis file");
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_DOUBLE_EQ (reader->sampleRate, rate);
    EXPECT_NEAR ((double) reader->lengthInSamples, blocks * blockSize, blockSize);

    // The signal is the input (lossy): a sine on the left, its inverse on the right.
    juce::AudioBuffer<float> decoded (2, 4800);
    reader->read (&decoded, 0, 4800, 48000, true, true);
    EXPECT_NEAR (decoded.getMagnitude (0, 0, 4800), 0.5f, 0.05f);
    EXPECT_LT (std::abs (decoded.getSample (0, 100) + decoded.getSample (1, 100)), 0.05f);
}

TEST_F (Recording, TheLiveThumbnailFollowsTheTake)
{
    processor.pressRecord();
    head.playing = true;
    runBlocks (50);

    EXPECT_TRUE (ondtest::runMessageLoopUntil ([this]
    {
        const juce::ScopedLock sl (processor.thumbLock);
        return processor.thumbSamples == 50 * blockSize;
    }));

    const juce::ScopedLock sl (processor.thumbLock);
    EXPECT_EQ (processor.recThumb.getNumChannels(), 2);
    EXPECT_NEAR (processor.recThumb.getTotalLength(), 50.0 * blockSize / rate, 0.02);
}

TEST_F (Recording, SignedOutRecordDeletesTheOldTakeAndArmsNothing)
{
    const auto old = processor.partRecordingFile (0);
    old.replaceWithText (juce::String::repeatedString ("x", 4000));
    processor.recordingFile = old;
    processor.loggedIn = false;

    processor.pressRecord();
    EXPECT_FALSE (old.exists());
    EXPECT_TRUE (isIdle());

    head.playing = true;
    runBlocks (3);
    EXPECT_TRUE (isIdle());
}

TEST_F (Recording, PressingTwiceBeforeTheHostStartsLeavesNoTake)
{
    processor.pressRecord();
    processor.pressRecord();
    EXPECT_TRUE (isIdle());

    head.playing = true;
    runBlocks (3);
    EXPECT_TRUE (isIdle());
    EXPECT_FALSE (processor.recordingFile.exists()) << "the Vorbis headers alone would pass for a recording";
}

TEST_F (Recording, ReleasingResourcesEndsTheTake)
{
    processor.pressRecord();
    head.playing = true;
    runBlocks (10);

    processor.releaseResources();
    EXPECT_TRUE (isIdle());

    processor.prepareToPlay (rate, blockSize);
    runBlocks (10);
    EXPECT_TRUE (isIdle()) << "the next play does not start an empty take";
}

TEST_F (Recording, WritingATakeAllocatesNothingOnTheAudioThread)
{
    processor.pressRecord();
    head.playing = true;
    runBlocks (2);

    ondtest::ScopedAllocationCounter counter;
    juce::AudioBuffer<float> io (2, blockSize);
    juce::MidiBuffer midi;

    for (int i = 0; i < 200; ++i)
    {
        processor.processBlock (io, midi);
        head.advance (blockSize, rate);
    }

    EXPECT_EQ (counter.count(), 0u);
    EXPECT_TRUE (isRecording());
}

TEST (RecordingStandalone, RecordsAtOnceFromPositionZero)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    OndalureAudioProcessor p { ondtest::offlineAddresses() };
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    p.prepareToPlay (rate, blockSize);
    p.loggedIn = true;
    p.recStartSec = 3.0;
    p.pressRecord();

    EXPECT_TRUE (p.recorder.recording.load());
    EXPECT_FALSE (p.armed.load());
    EXPECT_TRUE (p.recStartValid.load());
    EXPECT_DOUBLE_EQ (p.recStartSec.load(), 0.0);
    EXPECT_DOUBLE_EQ (p.recStartPpq.load(), 0.0);
    EXPECT_EQ (p.recStartTsNum.load(), 4);

    // No play head: the wrapper has no transport, yet every block is recorded.
    juce::AudioBuffer<float> io (2, blockSize);
    juce::MidiBuffer midi;
    for (int i = 0; i < 20; ++i)
        p.processBlock (io, midi);

    EXPECT_EQ (p.recorder.samplesWritten.load(), 20 * blockSize);
    EXPECT_TRUE (p.recorder.recording.load());

    p.pressRecord();
    EXPECT_FALSE (p.recorder.recording.load());
    EXPECT_FALSE (p.recorder.active.load());
}
