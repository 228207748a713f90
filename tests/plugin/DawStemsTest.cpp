/*
 * Tests host-synced stems attached to the processor's parts: where a stem enters in host time, how
 * a mono or other-rate file is played, when nothing is mixed, how clears and repeated requests
 * race with the decode pool, how stems are rebuilt, re-decoded or restored, and that mixing
 * allocates nothing. The DawStems fixture prepares a processor at 48 kHz with a scripted play head
 * and sync on. Each test first requests stems with setDawStem and waits in waitForSlots for the
 * slots to settle, then plays blocks of silence through play() and checks what was added.
 */
#include "ProcessorInternals.h"
#include "core/UserFolders.h"
#include "plugin/DawStems.h"
#include "plugin/PluginProcessor.h"

#include "align/AlignFixtures.h"

#include "AllocationCounter.h"
#include "ScriptedPlayHead.h"
#include "StemStreams.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace
{
constexpr int blockSize = 512;

/** A WAV file of constant `value` on every channel (24-bit, so 0.5 is exact). */
juce::File writeConstantWav (const juce::File& file, double sampleRate, int numSamples, int numChannels, float value)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, numSamples);

    file.getParentDirectory().createDirectory();
    // A juce::FileOutputStream on an existing file writes after its end, so the old file is
    // deleted first to leave only the new WAV.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // The writer owns the stream, and the WAV header is finished when the writer is destroyed at
    // the end of this function, so the file is complete once it returns.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, (unsigned) numChannels, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, numSamples);
    return file;
}

class DawStems : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = juce::File::createTempFile ("ondalure-dawstems");
        // The play head is attached before prepareToPlay, and sync is switched on last through the
        // internals.
        processor.setPlayHead (&head);
        prepare (48000.0);
        ondtest::internals (processor).dawSync = true;
    }

    void TearDown() override
    {
        processor.setPlayHead (nullptr);
        dir.deleteRecursively();
    }

    // Keeps `rate` in step with the processor, so files written at `rate` and the play head's
    // advance match the session; a later call at another rate makes the stems decode again.
    void prepare (double newRate)
    {
        rate = newRate;
        processor.prepareToPlay (rate, blockSize);
    }

    bool waitForSlots (size_t n)
    {
        // Both conditions are needed: the slot count can already match while a decode for a later
        // request is still in the pool.
        return ondtest::runMessageLoopUntil ([&]
        {
            return ondtest::internals (processor).dawStems.slots().size() == n && ondtest::internals (processor).pool.getNumJobs() == 0;
        });
    }

    /** Plays `numBlocks` of silence and returns the output, all blocks in a row. */
    juce::AudioBuffer<float> play (int numBlocks)
    {
        juce::AudioBuffer<float> all (2, numBlocks * blockSize);
        juce::MidiBuffer midi;

        for (int b = 0; b < numBlocks; ++b)
        {
            juce::AudioBuffer<float> io (2, blockSize);
            io.clear();
            processor.processBlock (io, midi);
            // The head moves on after each block, so the concatenated output is one continuous
            // stretch of the timeline from where the head started.
            head.advance (blockSize, rate);

            for (int ch = 0; ch < 2; ++ch)
                all.copyFrom (ch, b * blockSize, io, ch, 0, blockSize);
        }

        return all;
    }

    static int firstNonZero (const juce::AudioBuffer<float>& b, int channel)
    {
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (b.getSample (channel, i) != 0.0f)
                return i;

        // A fully silent channel gives -1, which fails any position check.
        return -1;
    }

    juce::File dir;
    double rate = 48000.0;
    ondtest::ScriptedPlayHead head;
    OndalureAudioProcessor processor { ondtest::offlineAddresses() };
};
} // namespace

TEST_F (DawStems, TheStemEntersExactlyAtTheRecordingStart)
{
    processor.setDawStem (0, writeConstantWav (dir.getChildFile ("a.wav"), rate, 48000, 2, 0.5f), 10.0);
    ASSERT_TRUE (waitForSlots (1));

    head.seconds = 8.0; // the host starts two seconds before the take
    head.playing = true;
    // The take starts 2 s after the head, so it enters at 2 * 48000 = 96000; 300 blocks are 153600
    // samples, enough for its 48000 samples and the first silent one after.
    const auto out = play (300);

    EXPECT_EQ (firstNonZero (out, 0), 96000);
    EXPECT_EQ (firstNonZero (out, 1), 96000);
    EXPECT_EQ (out.getSample (0, 96000), 0.5f);
    EXPECT_EQ (out.getSample (0, 96000 + 47999), 0.5f);
    EXPECT_EQ (out.getSample (0, 96000 + 48000), 0.0f) << "the stem ends after its length";
}

TEST_F (DawStems, AMonoStemPlaysOnBothChannelsAtUnityGain)
{
    processor.setDawStem (0, writeConstantWav (dir.getChildFile ("mono.wav"), rate, 4800, 1, 0.25f), 0.0);
    ASSERT_TRUE (waitForSlots (1));

    head.playing = true;
    const auto out = play (2);
    // The mono file's 0.25 reaches both channels with its level unchanged.
    EXPECT_EQ (out.getSample (0, 10), 0.25f);
    EXPECT_EQ (out.getSample (1, 10), 0.25f);
}

TEST_F (DawStems, AStemAtAnotherRateIsResampledOnceToTheSessionRate)
{
    prepare (44100.0);
    const auto file = ondtest::writeSineWav (dir.getChildFile ("48k.wav"), 48000.0, 2.0, 480.0, 2);
    processor.setDawStem (0, file, 0.0);
    ASSERT_TRUE (waitForSlots (1));

    {
        // The inner scope ends the use of `stream` before the slot is cleared below.
        const auto stream = ondtest::internals (processor).dawStems.slots()[0].stream;
        // Two seconds of a 48 kHz file become 2 * 44100 = 88200 samples at the session rate.
        EXPECT_EQ (stream->length(), 88200);
        EXPECT_EQ (stream->numChannels(), 2);
        const auto audio = ondtest::samplesOf (*stream, 0, 88200);

        // 480 Hz at 44.1 kHz: a period of 91.875 samples, so the sine repeats every 735 samples (8 periods).
        for (int i = 1000; i < 1100; ++i)
            EXPECT_NEAR (audio.getSample (0, i), audio.getSample (0, i + 735), 0.01f);
    }

    // The resampled stem is played from a file of its own, which goes with the slot.
    const auto decoded = ond::cacheDir().getChildFile ("daw-stems");
    const auto files = [&] { return decoded.getNumberOfChildFiles (juce::File::findFiles); };
    EXPECT_EQ (files(), 1);
    processor.clearDawStem (0);
    // The file goes asynchronously, so the message loop runs until the folder is empty.
    EXPECT_TRUE (ondtest::runMessageLoopUntil ([&] { return files() == 0; }));
}

TEST (DawStemResampling, AnImpulseKeepsItsPlaceAtEveryRate)
{
    // Impulses at sample 0 and at a sample whose time is a whole sample at the other rate too.
    struct Case { double fileRate, hostRate; int at, expectedAt; };
    const auto dir = juce::File::createTempFile ("ondalure-impulses");

    // 1470 samples at 44.1 kHz are 1/30 s, which is exactly 1600 samples at 48 kHz and 3200 at 96
    // kHz, so each expected place is a whole sample.
    for (const auto& c : { Case { 44100.0, 48000.0, 1470, 1600 }, Case { 44100.0, 96000.0, 1470, 3200 },
                           Case { 48000.0, 44100.0, 1600, 1470 }, Case { 96000.0, 44100.0, 3200, 1470 } })
    {
        SCOPED_TRACE (juce::String (c.fileRate) + " Hz stem in a " + juce::String (c.hostRate) + " Hz session");
        juce::AudioBuffer<float> impulses (1, 8000);
        impulses.clear();
        impulses.setSample (0, 0, 1.0f);
        impulses.setSample (0, c.at, 1.0f);
        const auto file = ondtest::writeWav (dir.getChildFile ("impulses.wav"), impulses, c.fileRate, 24);

        const auto stream = ond::openStemForHost (file, c.hostRate);
        ASSERT_NE (stream, nullptr);
        stream->fillFrom (0);
        const auto decoded = ondtest::samplesOf (*stream, 0, (int) stream->length());
        const auto* out = decoded.getReadPointer (0);
        const auto half = c.expectedAt / 2;
        // Returns the index of the first largest sample in [from, to); for 1600 the windows are
        // [0, 800) and [800, 2400), so ringing from the resampler is allowed but the peaks must
        // not move.
        const auto loudestIn = [out] (int from, int to) { return (int) (std::max_element (out + from, out + to) - out); };

        EXPECT_EQ (loudestIn (0, half), 0);
        EXPECT_NEAR (out[0], 1.0f, 1.0e-6f);
        EXPECT_EQ (loudestIn (half, c.expectedAt + half), c.expectedAt);
        EXPECT_NEAR (out[c.expectedAt], 1.0f, 1.0e-6f);
    }

    dir.deleteRecursively();
}

// Each case changes one condition of the audible setup (sync on, not recording, playing).
struct SilentCase
{
    const char* name;
    bool dawSync;
    bool recording;
    bool playing;
};

class DawStemsSilent : public DawStems, public ::testing::WithParamInterface<SilentCase> {};

TEST_P (DawStemsSilent, NothingIsAdded)
{
    processor.setDawStem (0, writeConstantWav (dir.getChildFile ("a.wav"), rate, 48000, 2, 0.5f), 0.0);
    ASSERT_TRUE (waitForSlots (1));

    ondtest::internals (processor).dawSync = GetParam().dawSync;
    ondtest::internals (processor).recorder.recording = GetParam().recording;
    head.playing = GetParam().playing;

    const auto out = play (4);
    // getMagnitude is the largest absolute sample over both channels, so zero means every sample
    // is silent.
    EXPECT_EQ (out.getMagnitude (0, out.getNumSamples()), 0.0f);
    // Recording is switched back off before the fixture destroys the processor.
    ondtest::internals (processor).recorder.recording = false;
}

INSTANTIATE_TEST_SUITE_P (Cases, DawStemsSilent,
                          ::testing::Values (SilentCase { "syncOff", false, false, true },
                                             SilentCase { "whileRecording", true, true, true },
                                             SilentCase { "hostStopped", true, false, false }),
                          [] (const auto& c) { return std::string (c.param.name); });

TEST_F (DawStems, AClearDuringDecodingWins)
{
    // A long stem takes a while to decode; the clear comes first and the result is dropped.
    const auto file = ondtest::writeSineWav (dir.getChildFile ("long.wav"), 44100.0, 60.0, 220.0, 2);
    processor.setDawStem (0, file, 0.0);
    // The clear is issued while the long decode is still pending; once the pool is idle no slot
    // may remain.
    processor.clearDawStem (0);

    ASSERT_TRUE (ondtest::runMessageLoopUntil ([&] { return ondtest::internals (processor).pool.getNumJobs() == 0; }, 20000));
    EXPECT_TRUE (ondtest::internals (processor).dawStems.empty());
}

TEST_F (DawStems, ClearRemovesOnlyThatPartAndAMissingFileClears)
{
    processor.setDawStem (0, writeConstantWav (dir.getChildFile ("a.wav"), rate, 480, 1, 0.5f), 0.0);
    ASSERT_TRUE (waitForSlots (1));
    processor.setDawStem (2, writeConstantWav (dir.getChildFile ("b.wav"), rate, 480, 1, 0.5f), 0.0);
    ASSERT_TRUE (waitForSlots (2));

    processor.clearDawStem (0);
    ASSERT_EQ (ondtest::internals (processor).dawStems.slots().size(), 1u);
    EXPECT_EQ (ondtest::internals (processor).dawStems.slots()[0].partIndex, 2);
    EXPECT_FALSE (ondtest::internals (processor).dawStems.empty());

    // Checked with no wait: a request for a file that doesn't exist removes that part's slot at
    // once, leaving none.
    processor.setDawStem (2, dir.getChildFile ("missing.wav"), 0.0);
    EXPECT_TRUE (ondtest::internals (processor).dawStems.empty());
}

TEST_F (DawStems, RebuildTakesEachPartsAdjustedOrElseAlignedStem)
{
    processor.partRecords().resize (3);
    processor.partRecords()[0].alignedStemFile = writeConstantWav (dir.getChildFile ("aligned0.wav"), rate, 480, 1, 0.25f);
    processor.partRecords()[0].alignAdjustedFile = writeConstantWav (dir.getChildFile ("adjusted0.wav"), rate, 960, 1, 0.5f);
    processor.partRecords()[0].recStartSec = 4.0;
    processor.partRecords()[1].alignAdjustedFile = dir.getChildFile ("missing.wav");
    processor.partRecords()[1].alignedStemFile = writeConstantWav (dir.getChildFile ("aligned1.wav"), rate, 240, 1, 0.125f);

    // Part 0 has both files and must take the adjusted one (960 samples) at its recStartSec; part
    // 1's adjusted file is missing, so its aligned one (240) is used; part 2 has neither and gets
    // no slot, hence two.
    processor.rebuildDawStems();
    ASSERT_TRUE (waitForSlots (2));

    for (auto& slot : ondtest::internals (processor).dawStems.slots())
    {
        if (slot.partIndex == 0)
        {
            EXPECT_EQ (slot.stream->length(), 960);
            EXPECT_DOUBLE_EQ (slot.startSec, 4.0);
        }
        else
        {
            EXPECT_EQ (slot.partIndex, 1);
            EXPECT_EQ (slot.stream->length(), 240);
        }
    }
}

TEST_F (DawStems, EachPartsLatestRequestWinsAndOnlyItsOwn)
{
    // Part 0's long decode is still running while part 1 is cleared: it still lands.
    const auto longStem = ondtest::writeSineWav (dir.getChildFile ("long.wav"), 44100.0, 60.0, 220.0, 2);
    processor.setDawStem (0, longStem, 0.0);
    // Part 1 has no stem; its clear must not touch part 0's pending decode.
    processor.clearDawStem (1);

    // Part 2 asks twice: the long decode finishes last but the later request is kept.
    processor.setDawStem (2, longStem, 0.0);
    // The long request is made first, but the short one with its start of 3 s must be what part 2
    // ends with.
    processor.setDawStem (2, writeConstantWav (dir.getChildFile ("short.wav"), rate, 480, 1, 0.5f), 3.0);

    ASSERT_TRUE (ondtest::runMessageLoopUntil ([&] { return ondtest::internals (processor).pool.getNumJobs() == 0; }, 30000));
    const auto slots = ondtest::internals (processor).dawStems.slots();
    ASSERT_EQ (slots.size(), 2u);

    for (auto& slot : slots)
    {
        // Part 0's 60 s at 44.1 kHz resampled to 48 kHz: 60 * 48000 = 2880000 samples.
        if (slot.partIndex == 0)
            EXPECT_EQ (slot.stream->length(), (int) (60.0 * rate));
        else
        {
            EXPECT_EQ (slot.partIndex, 2);
            EXPECT_EQ (slot.stream->length(), 480);
            EXPECT_DOUBLE_EQ (slot.startSec, 3.0);
        }
    }
}

TEST_F (DawStems, ASampleRateChangeDecodesTheStemsAgainAtTheNewRate)
{
    // One second of stem at 48 kHz, placed at one second of host time.
    processor.setDawStem (0, writeConstantWav (dir.getChildFile ("a.wav"), 48000.0, 48000, 2, 0.5f), 1.0);
    ASSERT_TRUE (waitForSlots (1));
    EXPECT_EQ (ondtest::internals (processor).dawStems.slots()[0].stream->length(), 48000);

    // Preparing at a new rate starts the stems decoding again; the wait lets that finish before
    // the length is checked.
    prepare (44100.0);
    ASSERT_TRUE (waitForSlots (1));
    EXPECT_EQ (ondtest::internals (processor).dawStems.slots()[0].stream->length(), 44100) << "one second at the new rate";

    head.playing = true;
    // 174 blocks are 89088 samples: the stem should start near 1 s = 44100, leaving about 44988
    // samples after it, within three blocks of its one second.
    const auto out = play (2 * 44100 / blockSize + 2);
    EXPECT_NEAR (firstNonZero (out, 0), 44100, 2) << "the stem lands at the same timeline position";
    EXPECT_NEAR ((double) (out.getNumSamples() - firstNonZero (out, 0)), 44100.0, blockSize * 3.0);

    prepare (44100.0);
    // Checked with no wait: preparing at the current rate keeps the installed slot.
    EXPECT_EQ (ondtest::internals (processor).dawStems.slots().size(), 1u) << "the same rate again keeps the slots";
}

TEST_F (DawStems, ARestoredProjectPlaysItsStemsWithoutTheWindow)
{
    juce::MemoryBlock saved;

    {
        // The original lives in its own scope: it writes the stem into its instance folder, saves
        // its state and is destroyed before the restore.
        OndalureAudioProcessor original { ondtest::offlineAddresses() };
        const auto stem = original.instanceDir().getChildFile ("p0/aligned/stem.wav");
        original.partRecords()[0].valid = true;
        original.partRecords()[0].alignedStemFile = writeConstantWav (stem, rate, 4800, 2, 0.5f);
        original.partRecords()[0].recStartSec = 0.5;
        original.getStateInformation (saved);
    }

    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    ASSERT_TRUE (waitForSlots (1));

    head.playing = true;
    const auto out = play (60);
    // recStartSec 0.5 at 48 kHz puts the first sample at 24000; its 4800 samples end at 24000 +
    // 4799.
    EXPECT_EQ (firstNonZero (out, 0), 24000);
    EXPECT_EQ (out.getSample (1, 24000 + 4799), 0.5f);
    EXPECT_EQ (out.getSample (1, 24000 + 4800), 0.0f);
}

TEST_F (DawStems, MixingAllocatesNothingAndAChangeWhilePlayingSkipsNoBlock)
{
    processor.setDawStem (0, writeConstantWav (dir.getChildFile ("a.wav"), rate, 48000, 2, 0.5f), 0.0);
    ASSERT_TRUE (waitForSlots (1));
    head.playing = true;

    {
        ondtest::ScopedAllocationCounter counter;
        juce::AudioBuffer<float> io (2, blockSize);
        juce::MidiBuffer midi;

        for (int i = 0; i < 50; ++i)
        {
            io.clear();
            processor.processBlock (io, midi);
            head.advance (blockSize, rate);
        }

        // 50 blocks are 25600 samples, inside the one-second stem, so the last block still starts
        // at 0.5.
        EXPECT_EQ (counter.count(), 0u);
        EXPECT_EQ (io.getSample (0, 0), 0.5f);
    }

    // Another part's stem comes and goes while the host plays: every block holds part 0's.
    std::atomic<bool> stop { false };
    std::thread changes ([&]
    {
        const juce::AudioBuffer<float> other (2, 4800);

        while (! stop)
        {
            // Part 1's stem sits at 100 s, far from the checked sample at host time 0, so only a
            // block that loses part 0 while slots change shows up as a miss.
            ondtest::internals (processor).dawStems.install (1, ondtest::streamOf (other, rate), 100.0);
            ondtest::internals (processor).dawStems.remove (1);
        }
    });

    int missed = 0;

    for (int i = 0; i < 2000; ++i)
    {
        // play() advances the head, so each block is moved back to 0, well inside part 0's stem.
        head.seconds = 0.0;
        missed += play (1).getSample (0, 0) != 0.5f ? 1 : 0;
    }

    stop = true;
    changes.join();
    EXPECT_EQ (missed, 0);
}

TEST (DawSync, TheSwitchIsStoredInTheUserSettings)
{
    {
        OndalureAudioProcessor p { ondtest::offlineAddresses() };
        p.setDawSync (true);
        EXPECT_TRUE (p.isDawSyncOn());
    }

    OndalureAudioProcessor reopened { ondtest::offlineAddresses() };
    EXPECT_TRUE (reopened.isDawSyncOn());
    reopened.setDawSync (false);
    // A temporary processor reads the setting back after it was turned off, which leaves the
    // stored switch off.
    EXPECT_FALSE (OndalureAudioProcessor (ondtest::offlineAddresses()).isDawSyncOn());
}
