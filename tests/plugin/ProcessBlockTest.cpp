/*
 * Drives the processor's audio callback block by block and checks what reaches the output. The
 * fixture prepares it at 48 kHz with 256-sample blocks and a scripted play head. runBlock feeds
 * one block of constant input and then advances the head, so each test sets head fields before the
 * block they should affect. With no preview the input passes through unchanged. A generated-side
 * preview replaces the input, scaled by the player's gain, but only while the transport counts as
 * stopped; a playing flag or an advancing ppq counts as moving.
 */
#include "ProcessorInternals.h"
#include "plugin/PluginProcessor.h"

#include "AllocationCounter.h"
#include "HeapCounter.h"
#include "ScriptedPlayHead.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

class ProcessBlock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = juce::File::createTempFile ("ondalure-pb");
        processor.setPlayHead (&head);
        processor.prepareToPlay (rate, blockSize);
    }

    void TearDown() override
    {
        // Detaching the head leaves the processor with no pointer to it while the fixture is torn
        // down.
        processor.setPlayHead (nullptr);
        dir.deleteRecursively();
    }

    /** Runs one block of constant input through the processor and returns the output. */
    juce::AudioBuffer<float> runBlock (float inputValue = 0.25f)
    {
        // Both channels hold the same constant, so a pass-through block is one that isConstant
        // finds unchanged, and any rendered sample breaks it.
        juce::AudioBuffer<float> io (2, blockSize);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (io.getWritePointer (ch), inputValue, blockSize);

        juce::MidiBuffer midi;
        processor.processBlock (io, midi);
        // Advancing after the block means the next block sees a position one block later.
        head.advance (blockSize, rate);
        return io;
    }

    /** Starts a generated-side preview of a sine and waits until its read-ahead is filled. */
    void startPreview()
    {
        processor.selectGenerated (ondtest::writeSineWav (dir.getChildFile ("clip.wav"), rate, 3.0), true);
        ASSERT_TRUE (processor.isPreviewPlaying());
        // This is a fixed 300 ms wait, and the tests that follow expect the sine in the very next
        // block.
        juce::Thread::sleep (300);
    }

    // The comparison is exact: a pass-through must return the input bit for bit, and a muted
    // preview must be exactly zero.
    static bool isConstant (const juce::AudioBuffer<float>& b, float value)
    {
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            for (int i = 0; i < b.getNumSamples(); ++i)
                if (b.getSample (ch, i) != value)
                    return false;

        return true;
    }

    juce::File dir;
    ondtest::ScriptedPlayHead head;
    // It is declared after head, so it is destroyed before the play head it points to.
    OndalureAudioProcessor processor { ondtest::offlineAddresses() };
};
} // namespace

TEST_F (ProcessBlock, IdleIsAPassThroughWithOrWithoutPlayHead)
{
    EXPECT_TRUE (isConstant (runBlock(), 0.25f));
    head.playing = true;
    EXPECT_TRUE (isConstant (runBlock(), 0.25f));
    head.hasPosition = false;
    EXPECT_TRUE (isConstant (runBlock(), 0.25f));
    processor.setPlayHead (nullptr);
    EXPECT_TRUE (isConstant (runBlock(), 0.25f));
    // Every call counts, whatever the head state: four blocks give a count of four.
    EXPECT_EQ (processor.processedBlocks(), 4);
    EXPECT_GT (ondtest::internals (processor).lastProcessMs.load(), 0);
}

TEST_F (ProcessBlock, PreviewReplacesTheInputWhileTheTransportIsStopped)
{
    startPreview();

    const auto out = runBlock (0.25f);
    EXPECT_FALSE (isConstant (out, 0.25f));
    // The input is 0.25, so a peak above 0.3 can only come from the clip.
    EXPECT_GT (out.getMagnitude (0, blockSize), 0.3f) << "the sine is heard";

    processor.generatedPlayer().gain = 0.0f;
    EXPECT_TRUE (isConstant (runBlock (0.25f), 0.0f)) << "muted preview: the input is discarded";
}

TEST_F (ProcessBlock, PreviewIsNotRenderedWhileTheTransportMoves)
{
    startPreview();
    // The preview is still playing, and only the transport state decides that the input passes
    // through.
    head.playing = true;
    EXPECT_TRUE (isConstant (runBlock(), 0.25f));
}

TEST_F (ProcessBlock, AdvancingPpqCountsAsMovingEvenWhenTheHostSaysStopped)
{
    startPreview();
    // Zero gain makes preview blocks exactly 0.0 and pass-through blocks exactly 0.25, so
    // isConstant tells the two states apart.
    processor.generatedPlayer().gain = 0.0f;

    // The very first block decides by the playing flag alone: stopped, so preview (silence).
    head.ppq = 10.0;
    EXPECT_TRUE (isConstant (runBlock(), 0.0f));

    // The host still says "stopped" but its position advances: moving, so pass-through.
    head.ppq = 10.5;
    EXPECT_TRUE (isConstant (runBlock(), 0.25f));

    // A position that stays put while "stopped" is stopped again.
    EXPECT_TRUE (isConstant (runBlock(), 0.0f));
}

TEST_F (ProcessBlock, AttenuatedPreviewIsScaled)
{
    startPreview();
    const auto full = runBlock().getMagnitude (0, blockSize);

    // The two peaks come from different stretches of the clip, so their ratio only has to match
    // the gain within 0.05.
    processor.generatedPlayer().gain = 0.5011872f;
    const auto attenuated = runBlock().getMagnitude (0, blockSize);
    EXPECT_NEAR (attenuated / full, 0.5011872f, 0.05f);
}

TEST_F (ProcessBlock, SteadyStateAllocatesNothing)
{
    startPreview();
    // The first block runs before counting starts, so only later blocks must be free of
    // allocation: 100 preview blocks, then 100 pass-through blocks.
    runBlock();

    ondtest::ScopedAllocationCounter counter;
    for (int i = 0; i < 100; ++i)
        runBlock();

    head.playing = true;
    for (int i = 0; i < 100; ++i)
        runBlock();

    EXPECT_EQ (counter.count(), 0u);
}

TEST_F (ProcessBlock, TheInputIsHeardAgainOnceThePreviewEndsOrPauses)
{
    // A preview that reaches its end.
    processor.selectGenerated (ondtest::writeSineWav (dir.getChildFile ("short.wav"), rate, 0.05), true);
    // The clip lasts 0.05 s, which is 2400 samples at 48 kHz; the 20 blocks below cover 5120
    // samples, well past its end.
    juce::Thread::sleep (300);

    for (int i = 0; i < 20; ++i)
        runBlock();

    // This runs the message loop for up to 2000 ms until the processor no longer reports a playing
    // preview.
    ASSERT_TRUE (ondtest::runMessageLoopUntil ([this] { return ! processor.isPreviewPlaying(); }, 2000));
    EXPECT_TRUE (isConstant (runBlock (0.25f), 0.25f)) << "the transport is stopped and the input is heard";

    // A preview that is paused (the window's play button stops the players).
    startPreview();
    EXPECT_FALSE (isConstant (runBlock (0.25f), 0.25f));
    processor.generatedPlayer().stop();
    ASSERT_TRUE (ondtest::runMessageLoopUntil ([this] { return ! processor.isPreviewPlaying(); }, 2000));
    runBlock(); // the fade-out block of the stopped transport
    EXPECT_TRUE (isConstant (runBlock (0.25f), 0.25f));
}

TEST (ProcessBlockLayouts, LongerBlocksThanAnnouncedAndAnyLayoutAllocateNothing)
{
    const auto dir = juce::File::createTempFile ("ondalure-pb-layouts");
    dir.createDirectory();

    // Each pass uses mono, stereo or a six-channel set, with a fresh processor whose input and
    // output buses both use that set.
    for (const auto channels : { 1, 2, 6 })
    {
        ondtest::ScriptedPlayHead head;
        OndalureAudioProcessor processor { ondtest::offlineAddresses() };
        const auto set = juce::AudioChannelSet::canonicalChannelSet (channels);
        ASSERT_TRUE (processor.setBusesLayout ({ { set }, { set } })) << channels;
        processor.setPlayHead (&head);
        processor.prepareToPlay (rate, blockSize);

        // Both players play, the generated side with two tracks; a host-synced stem is filled.
        ondtest::internals (processor).recordingFile = ondtest::writeSineWav (dir.getChildFile ("rec.wav"), rate, 3.0, 330.0);
        processor.generatedPlayer().loadStem ("a", ondtest::writeSineWav (dir.getChildFile ("a.wav"), 44100.0, 3.0));
        // Stem a is written at 44.1 kHz while the processor runs at 48 kHz, so the generated side
        // also plays a clip of another rate.
        processor.generatedPlayer().loadStem ("b", ondtest::writeSineWav (dir.getChildFile ("b.wav"), rate, 3.0, 550.0, 1));
        processor.setSyncMode (true, true);
        ondtest::internals (processor).dawSync = true;
        processor.setDawStem (0, ondtest::writeSineWav (dir.getChildFile ("stem.wav"), rate, 3.0), 0.0);
        // This waits until the DAW stem is loaded and the pool has no jobs left; the sleep then
        // gives the players' read-ahead 300 ms.
        ASSERT_TRUE (ondtest::runMessageLoopUntil ([&] { return ! ondtest::internals (processor).dawStems.empty() && ondtest::internals (processor).pool.getNumJobs() == 0; }));
        juce::Thread::sleep (300);

        // These blocks are 512 samples long, against the 256 announced in prepareToPlay.
        const auto longBlock = 2 * blockSize;
        juce::AudioBuffer<float> io (channels, longBlock);
        juce::MidiBuffer midi;
        float previewHalves[2] = {};

        {
            ondtest::ScopedHeapCounter counter;

            for (int i = 0; i < 20; ++i)
            {
                // Clearing each block makes the input silent, so any signal measured afterwards
                // was produced by the processor.
                io.clear();
                processor.processBlock (io, midi);
            }

            // Measured on the last stopped block, a peak above 0.3 in each 256-sample half shows
            // the preview filled the block past the announced size.
            previewHalves[0] = io.getMagnitude (0, 0, blockSize);
            previewHalves[1] = io.getMagnitude (0, blockSize, blockSize);

            head.playing = true;
            for (int i = 0; i < 20; ++i)
            {
                io.clear();
                processor.processBlock (io, midi);
                head.advance (longBlock, rate);
            }

            EXPECT_EQ (counter.count(), 0u) << channels << " channels";
        }

        EXPECT_GT (previewHalves[0], 0.3f) << channels << " channels: the preview fills the whole block";
        EXPECT_GT (previewHalves[1], 0.3f) << channels;
        // This checks the last channel of the final playing block, which is channel 5 in the
        // six-channel case.
        EXPECT_GT (io.getMagnitude (channels - 1, 0, longBlock), 0.3f) << channels << ": the stem on every channel";
        processor.setPlayHead (nullptr);
    }

    dir.deleteRecursively();
}

// Sizes 0 and 1 prepare both players with 1, while sizes 2 and 512 pass through unchanged; the
// sample rate is stored for every size.
TEST (ProcessorPrepare, TinyBlockSizesPrepareThePlayersWithOne)
{
    for (int size : { 0, 1, 2, 512 })
    {
        OndalureAudioProcessor p { ondtest::offlineAddresses() };
        p.prepareToPlay (44100.0, size);
        EXPECT_EQ (p.recordingPlayer().blockSize, size < 2 ? 1 : size);
        EXPECT_EQ (p.generatedPlayer().blockSize, size < 2 ? 1 : size);
        EXPECT_TRUE (p.generatedPlayer().prepared);
        EXPECT_DOUBLE_EQ (ondtest::internals (p).sampleRate.load(), 44100.0);
    }
}
