/*
 * Tests the processor's recording path by driving processBlock from a scripted play head and
 * reading the processor's internal flags and the file it writes. The Recording fixture owns the
 * play head and the processor, prepares it at 48 kHz with 512-sample blocks and marks it logged
 * in, so each test starts idle. runBlock feeds a continuous sine and checks that the audio passes
 * through unchanged. The tests cover arming, the start position a take captures, the still blocks
 * that end a take, refused takes, a stalled or failing disk, the standalone wrapper and allocation
 * on the audio thread.
 */
#include "ProcessorInternals.h"
#include "plugin/ProcessorLink.h"
#include "plugin/InstanceFiles.h"
#include "plugin/PluginProcessor.h"

#include "AllocationCounter.h"
#include "ScriptedPlayHead.h"
#include "TestEnvironment.h"

#include "DiskStall.h"
#include "FileSizeLimit.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
using ondtest::DiskStall;

constexpr double rate = 48000.0;
constexpr int blockSize = 512;

class Recording : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor.setPlayHead (&head);
        processor.prepareToPlay (rate, blockSize);
        // Set directly through the internals because pressRecord deletes the old take and arms
        // nothing while logged out, as SignedOutRecordDeletesTheOldTakeAndArmsNothing checks.
        ondtest::internals (processor).loggedIn = true;
    }

    // Clears the pointer so the processor keeps no reference to the fixture's play head once the
    // test ends.
    void TearDown() override { processor.setPlayHead (nullptr); }

    /** One block of a 220 Hz sine (left) and its inverse (right), continuing from the last block. */
    juce::AudioBuffer<float> runBlock()
    {
        juce::AudioBuffer<float> io (2, blockSize);

        // phase is a fixture member, so each block continues the sine where the last one ended and
        // shows no jump at block edges.
        for (int i = 0; i < blockSize; ++i, ++phase)
        {
            const auto v = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * (double) phase / rate);
            io.setSample (0, i, v);
            io.setSample (1, i, -v);
        }

        // The copy is taken before processBlock, so the output can be compared against the
        // untouched input.
        const juce::AudioBuffer<float> input (io);
        juce::MidiBuffer midi;
        processor.processBlock (io, midi);
        // The play head moves only after the block is processed, so the processor sees the block's
        // start position and the next block sees the following one.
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

    // These predicates read armed, recorder.active and recorder.recording together. Armed means
    // waiting for the transport, recording means samples are being written, and idle means all
    // three are clear. Other mixes match none of them, such as active without armed after the host
    // stops a take.
    bool isArmed() const { return ondtest::internals (processor).armed && ondtest::internals (processor).recorder.active && ! ondtest::internals (processor).recorder.recording; }
    bool isRecording() const { return ondtest::internals (processor).armed && ondtest::internals (processor).recorder.active && ondtest::internals (processor).recorder.recording; }
    bool isIdle() const { return ! ondtest::internals (processor).armed && ! ondtest::internals (processor).recorder.active && ! ondtest::internals (processor).recorder.recording; }

    ondtest::ScriptedPlayHead head;
    OndalureAudioProcessor processor { ondtest::offlineAddresses() };
    juce::int64 phase = 0;
};
} // namespace

TEST_F (Recording, RecordArmsAndTheFirstMovingBlockStartsTheTake)
{
    processor.pressRecord();
    EXPECT_TRUE (isArmed());
    EXPECT_EQ (processor.takeFile(), processor.partRecordingFile (0));
    EXPECT_FALSE (ondtest::internals (processor).recStartValid.load());

    // While armed with the transport stopped, samplesWritten stays at zero.
    runBlocks (3); // host stopped: still waiting
    EXPECT_TRUE (isArmed());
    EXPECT_EQ (ondtest::internals (processor).recorder.samplesWritten.load(), 0);

    head.playing = true;
    head.seconds = 12.5;
    head.ppq = 25.0;
    head.numerator = 3;
    // The first moving block starts the take and captures seconds, ppq and numerator as its start.
    // That block is written itself, so samplesWritten equals exactly one block.
    runBlock();

    EXPECT_TRUE (isRecording());
    EXPECT_TRUE (ondtest::internals (processor).recStartValid.load());
    EXPECT_DOUBLE_EQ (processor.takeStartSec(), 12.5);
    EXPECT_DOUBLE_EQ (ondtest::internals (processor).recStartPpq.load(), 25.0);
    EXPECT_EQ (ondtest::internals (processor).recStartTsNum.load(), 3);
    EXPECT_EQ (ondtest::internals (processor).recorder.samplesWritten.load(), blockSize);
}

TEST_F (Recording, TheWindowMeasuresEachPartsTakeByItsOwnLength)
{
    // Part 1 records about a second; part 2 holds an older 25 s take.
    ond::ProcessorLink link (processor);
    processor.pressRecord();
    head.playing = true;
    // (int) rate / blockSize is 48000 / 512 = 93 blocks, which is 47616 samples or 0.992 s and
    // falls within the 0.02 tolerance below.
    runBlocks ((int) rate / blockSize);
    head.playing = false;
    // Twenty stopped blocks are more than the sixteen still blocks that end a take.
    runBlocks (20);
    link.stopRecording();
    const auto oneSecond = link.recordedSeconds();
    ASSERT_NEAR (oneSecond, 1.0, 0.02);

    ond::UiSession second;
    // A 25 s file for part 1 makes any mix-up with part 1's length obvious.
    second.recordingFile = ondtest::writeSineWav (processor.partRecordingFile (1).withFileExtension ("wav"), rate, 25.0);
    processor.loadRecordingFrom (second);
    EXPECT_EQ (link.recordedSeconds(), 0.0) << "the last take is part 1's, not the shown part's";

    ond::UiSession first;
    first.recordingFile = processor.partRecordingFile (0);
    processor.loadRecordingFrom (first);
    EXPECT_EQ (link.recordedSeconds(), oneSecond);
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
    // With 15 still blocks the take continues, and with 16 it has already stopped when play
    // resumes. recStoppedByHost is set only in the stopped case.
    runBlocks (GetParam().stillBlocks);
    head.playing = true;
    runBlock();

    EXPECT_EQ (ondtest::internals (processor).recorder.recording.load(), GetParam().stillRecording);
    EXPECT_EQ (ondtest::internals (processor).armed.load(), GetParam().stillRecording);
    EXPECT_EQ (ondtest::internals (processor).recStoppedByHost.load(), ! GetParam().stillRecording);

    // The file stays open until the message thread takes the host's stop.
    EXPECT_TRUE (ondtest::internals (processor).recorder.active.load());
}

// The cases of 15 and 16 blocks bracket the threshold. The name lambda turns each case's name into
// its test name.
INSTANTIATE_TEST_SUITE_P (Blocks, RecordingStop,
                          ::testing::Values (StillCase { "fifteenThenMoving", 15, true },
                                             StillCase { "sixteen", 16, false }),
                          [] (const auto& c) { return std::string (c.param.name); });

TEST_F (Recording, TheFileDecodesToTheInputLengthWithBothChannels)
{
    processor.pressRecord();
    head.playing = true;
    // 100 blocks are 51200 samples. The 10 ms sleeps give the background writer time to keep up,
    // as a real host would.
    constexpr int blocks = 100; // about 1.1 s, fed at the pace of a host
    for (int i = 0; i < blocks; ++i)
    {
        runBlock();
        juce::Thread::sleep (10);
    }

    // A second press stops and closes the take, which leaves the processor idle.
    processor.pressRecord();
    EXPECT_TRUE (isIdle());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (processor.takeFile()));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->getFormatName(), "Ogg-Vorbis file");
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_DOUBLE_EQ (reader->sampleRate, rate);
    // The tolerance is one block.
    EXPECT_NEAR ((double) reader->lengthInSamples, blocks * blockSize, blockSize);

    // The signal is the input (lossy): a sine on the left, its inverse on the right.
    juce::AudioBuffer<float> decoded (2, 4800);
    reader->read (&decoded, 0, 4800, 48000, true, true);
    // A magnitude near 0.5 shows the sine's amplitude survives encoding. A left plus right sum
    // near zero shows the right channel is still the inverse.
    EXPECT_NEAR (decoded.getMagnitude (0, 0, 4800), 0.5f, 0.05f);
    EXPECT_LT (std::abs (decoded.getSample (0, 100) + decoded.getSample (1, 100)), 0.05f);
}

TEST_F (Recording, TheLiveThumbnailFollowsTheTake)
{
    processor.pressRecord();
    head.playing = true;
    runBlocks (50);

    // The thumbnail is filled on the message thread, so the loop runs it until thumbSamples
    // reaches 50 blocks, which is 25600 samples.
    EXPECT_TRUE (ondtest::runMessageLoopUntil ([this]
    {
        const juce::ScopedLock sl (processor.thumbnailLock());
        return ondtest::internals (processor).thumbSamples == 50 * blockSize;
    }));

    const juce::ScopedLock sl (processor.thumbnailLock());
    EXPECT_EQ (processor.recordingThumbnail().getNumChannels(), 2);
    // 50 × 512 / 48000 is about 0.533 s.
    EXPECT_NEAR (processor.recordingThumbnail().getTotalLength(), 50.0 * blockSize / rate, 0.02);
}

TEST_F (Recording, SignedOutRecordDeletesTheOldTakeAndArmsNothing)
{
    const auto old = processor.partRecordingFile (0);
    old.replaceWithText (juce::String::repeatedString ("x", 4000));
    ondtest::internals (processor).recordingFile = old;
    ondtest::internals (processor).loggedIn = false;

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
    // The first press arms and opens the file, and the second press cancels the take and removes
    // the file.
    EXPECT_FALSE (processor.takeFile().exists()) << "the Vorbis headers alone would pass for a recording";
}

TEST_F (Recording, ReleasingResourcesEndsTheTake)
{
    processor.pressRecord();
    head.playing = true;
    runBlocks (10);

    // releaseResources ends the take. The re-prepare and play that follow check that nothing
    // re-arms.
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
    // Two blocks first, so the take has already started when counting begins.
    runBlocks (2);

    ondtest::ScopedAllocationCounter counter;
    juce::AudioBuffer<float> io (2, blockSize);
    juce::MidiBuffer midi;

    // The buffer stays silent. Only the path that writes to the take is under test here.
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
    // The wrapper type is read when the processor is constructed. It is reset right away so that
    // later processors are not standalone.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    OndalureAudioProcessor p { ondtest::offlineAddresses() };
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    p.prepareToPlay (rate, blockSize);
    ondtest::internals (p).loggedIn = true;
    // The value is set beforehand to show that pressRecord overwrites it with zero.
    ondtest::internals (p).recStartSec = 3.0;
    p.pressRecord();

    EXPECT_TRUE (ondtest::internals (p).recorder.recording.load());
    EXPECT_FALSE (ondtest::internals (p).armed.load());
    EXPECT_TRUE (ondtest::internals (p).recStartValid.load());
    EXPECT_DOUBLE_EQ (p.takeStartSec(), 0.0);
    EXPECT_DOUBLE_EQ (ondtest::internals (p).recStartPpq.load(), 0.0);
    EXPECT_EQ (ondtest::internals (p).recStartTsNum.load(), 4);

    // No play head: the wrapper has no transport, yet every block is recorded.
    juce::AudioBuffer<float> io (2, blockSize);
    juce::MidiBuffer midi;
    // No play head is set, yet every block counts, so 20 × 512 = 10240 samples are written.
    for (int i = 0; i < 20; ++i)
        p.processBlock (io, midi);

    EXPECT_EQ (ondtest::internals (p).recorder.samplesWritten.load(), 20 * blockSize);
    EXPECT_TRUE (ondtest::internals (p).recorder.recording.load());

    p.pressRecord();
    EXPECT_FALSE (ondtest::internals (p).recorder.recording.load());
    EXPECT_FALSE (ondtest::internals (p).recorder.active.load());
}

namespace
{
// Returns -1 when no reader can be created, so a missing or undecodable file fails any length
// comparison.
juce::int64 decodedLength (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    return reader != nullptr ? reader->lengthInSamples : -1;
}

struct RefusalCase
{
    const char* name;
    double rate;
    // Selects what is done to the instance folder before the press.
    enum { none, folderIsAFile, folderReadOnly } obstacle;
    const char* message;
};

class RecordingRefused : public Recording, public ::testing::WithParamInterface<RefusalCase> {};
} // namespace

TEST_P (RecordingRefused, ATakeThatCannotBeOpenedIsNotArmedAndALaterTakeWorks)
{
    const auto& c = GetParam();
    const auto dir = processor.instanceDir();

    if (c.obstacle == RefusalCase::folderReadOnly)
    {
        // Root ignores permission bits, so a read-only folder would not block the take.
        if (geteuid() == 0)
            GTEST_SKIP() << "permissions do not bind root";

        dir.setReadOnly (true);
    }
    else if (c.obstacle == RefusalCase::folderIsAFile)
    {
        // A plain file in the folder's place leaves nowhere to create the take.
        dir.deleteRecursively();
        dir.replaceWithText ("in the way");
    }

    // Re-preparing with the case's rate is what makes the 384 kHz case refusable.
    processor.prepareToPlay (c.rate, blockSize);

    // pressRecord returns the message for the user, which is empty when the take opens.
    EXPECT_EQ (processor.pressRecord(), c.message);
    EXPECT_TRUE (isIdle());

    head.playing = true;
    runBlocks (20);
    EXPECT_TRUE (isIdle()) << "the transport starts no take that has no file";
    EXPECT_FALSE (processor.takeFile().existsAsFile());

    // Nothing is stuck: Record stops nothing and a take at a usable rate into a usable
    // folder records.
    dir.setReadOnly (false);
    // Clears the file left by the folderIsAFile case so the folder path is free again.
    if (dir.existsAsFile())
        dir.deleteFile();

    processor.prepareToPlay (rate, blockSize);
    head.playing = false;
    EXPECT_EQ (processor.pressRecord(), "");
    EXPECT_TRUE (isArmed());

    head.playing = true;
    runBlocks (200);
    processor.pressRecord();
    EXPECT_TRUE (isIdle());
    EXPECT_TRUE (ond::isUsableRecording (processor.takeFile()));
    // Exactly 200 blocks must decode, with nothing dropped and nothing added.
    EXPECT_EQ (decodedLength (processor.takeFile()), 200 * blockSize);
}

INSTANTIATE_TEST_SUITE_P (
    Obstacles, RecordingRefused,
    ::testing::Values (RefusalCase { "rateTheEncoderRefuses", 384000.0, RefusalCase::none, "Can't record at 384 kHz" },
                       RefusalCase { "instanceFolderIsAFile", rate, RefusalCase::folderIsAFile, "Can't write the recording" },
                       RefusalCase { "instanceFolderReadOnly", rate, RefusalCase::folderReadOnly, "Can't write the recording" }),
    [] (const ::testing::TestParamInfo<RefusalCase>& p) { return std::string (p.param.name); });

TEST_F (Recording, ATakeKeepsTheHostTimeItRecordsWhileTheDiskStallsForTwoSeconds)
{
    processor.pressRecord();
    head.playing = true;

    // The stall is a time-slice client on the recorder's own background thread and blocks it for
    // 2000 ms. The wait makes sure it is blocking before any audio arrives.
    DiskStall stall (2000);
    ondtest::internals (processor).recorder.backgroundThread.addTimeSliceClient (&stall);
    ASSERT_TRUE (stall.started.wait (2000));

    // Three seconds of host time arrive while the disk does not move.
    const auto startSec = head.seconds;
    // 3 × 48000 / 512 truncates to 281 blocks, which is 143872 samples written while the writer is
    // blocked.
    const auto blocks = (int) (3.0 * rate / blockSize);
    runBlocks (blocks);
    EXPECT_TRUE (isRecording());

    // Stopping only after the stall ends lets the queued audio reach the file before it is closed.
    while (! stall.over)
        juce::Thread::sleep (10);

    processor.pressRecord();
    EXPECT_TRUE (isIdle());

    const auto hostSamples = juce::roundToInt ((head.seconds - startSec) * rate);
    // Equality with the host's elapsed samples shows that no block was dropped while the disk was
    // stalled.
    EXPECT_EQ (ondtest::internals (processor).recorder.samplesWritten.load(), hostSamples);
    EXPECT_EQ (decodedLength (processor.takeFile()), hostSamples);
}

TEST_F (Recording, AFailedDiskWriteEndsTheTakeCleanlyAndTheNextTakeWorks)
{
    {
        // A file-size limit makes the disk refuse the take's bytes like a full disk would.
        const ondtest::FileSizeLimit full (24 * 1024);
        ASSERT_TRUE (full.isApplied());

        processor.pressRecord();
        head.playing = true;

        // Runs up to 3000 blocks, stopping as soon as the recorder reports a failure.
        for (int i = 0; i < 3000 && ! ondtest::internals (processor).recorder.hasFailed(); ++i)
        {
            runBlock();
            juce::Thread::sleep (1);
        }
    }

    ASSERT_TRUE (ondtest::internals (processor).recorder.hasFailed());

    // The next block ends the take; the message thread closes it.
    runBlock();
    EXPECT_FALSE (ondtest::internals (processor).recorder.recording.load());
    EXPECT_FALSE (ondtest::internals (processor).armed.load());
    // The stopped take is closed on the message thread, and only then is the processor idle.
    processor.finishStoppedTake();
    EXPECT_TRUE (isIdle());
    // takeFailureReport returns true once and then false.
    EXPECT_TRUE (ondtest::internals (processor).recorder.takeFailureReport());
    EXPECT_FALSE (ondtest::internals (processor).recorder.takeFailureReport()) << "reported once";

    head.playing = false;
    // A fresh take after the failure arms normally, records 100 blocks and clears hasFailed.
    EXPECT_EQ (processor.pressRecord(), "");
    head.playing = true;
    runBlocks (100);
    processor.pressRecord();
    EXPECT_FALSE (ondtest::internals (processor).recorder.hasFailed());
    EXPECT_EQ (decodedLength (processor.takeFile()), 100 * blockSize);
}
