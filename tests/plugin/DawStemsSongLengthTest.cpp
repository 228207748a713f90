// Host-synced stems as long as songs: what they hold in memory, what a host hears through
// seeks and loop jumps, and that the audio callback allocates nothing while they stream.

#include "ProcessorInternals.h"
#include "plugin/PluginProcessor.h"

#include "HeapCounter.h"
#include "ScriptedPlayHead.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <optional>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr double takeStart = 1.0; // host time of every stem's first sample

/** A stereo 16-bit WAV file whose samples differ from their neighbours'. */
juce::File writeStem (const juce::File& file, double seconds)
{
    const auto length = (int) (seconds * rate);
    juce::AudioBuffer<float> audio (2, length);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            audio.setSample (ch, i, (float) ((i * 7 + ch * 13) % 65521 - 32760) / 32768.0f);

    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, length);
    return file;
}

/** Heap bytes in use in the whole process (0 where a sanitizer's allocator replaces glibc's). */
size_t heapInUse()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

class DawStemsAtSongLength : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = juce::File::createTempFile ("ondalure-songstems");
        processor.setPlayHead (&head);
        processor.prepareToPlay (rate, blockSize);
        ondtest::internals (processor).dawSync = true;
    }

    void TearDown() override
    {
        processor.setPlayHead (nullptr);
        dir.deleteRecursively();
    }

    /** Gives parts 0 ... n - 1 `stem` from takeStart on and waits until all are installed. */
    void install (const juce::File& stem, int n)
    {
        for (int p = 0; p < n; ++p)
            processor.setDawStem (p, stem, takeStart);

        ASSERT_TRUE (ondtest::runMessageLoopUntil ([&]
        {
            return ondtest::internals (processor).dawStems.slots().size() == (size_t) n && ondtest::internals (processor).pool.getNumJobs() == 0;
        }, 30000));
    }

    /** Renders one block of silence where the host is and moves the host on. */
    juce::AudioBuffer<float> block()
    {
        juce::AudioBuffer<float> io (2, blockSize);
        io.clear();
        juce::MidiBuffer midi;
        processor.processBlock (io, midi);
        head.advance (blockSize, rate);
        return io;
    }

    /** Whether `out`, rendered with its first sample at host time `seconds`, holds `whole`
        played from takeStart, and nothing else. */
    static bool playsItsOwnSamples (const juce::AudioBuffer<float>& out, double seconds, const juce::AudioBuffer<float>& whole)
    {
        const auto first = (juce::int64) std::llround ((seconds - takeStart) * rate);

        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < out.getNumSamples(); ++k)
            {
                const auto i = first + k;
                const auto expected = i >= 0 && i < whole.getNumSamples() ? whole.getSample (ch, (int) i) : 0.0f;

                if (out.getSample (ch, k) != expected)
                    return false;
            }

        return true;
    }

    juce::File dir;
    ondtest::ScriptedPlayHead head;
    OndalureAudioProcessor processor { ondtest::offlineAddresses() };
};
} // namespace

TEST_F (DawStemsAtSongLength, AStemHoldsSecondsOfItInMemoryNotTheSong)
{
    constexpr double songSeconds = 120.0;
    const auto stem = writeStem (dir.getChildFile ("song.wav"), songSeconds);
    const auto asFloat = (size_t) (songSeconds * rate) * 2 * sizeof (float);

    const auto before = heapInUse();
    install (stem, 1);

    head.moveTo (takeStart + 30.0);
    head.playing = true;

    for (int b = 0; b < 100; ++b)
        block();

    const auto held = heapInUse() - before;
    EXPECT_LT (held, asFloat / 4) << "the song as float takes " << asFloat << " bytes";
}

struct Seek
{
    int beforeBlock;
    double to; ///< host time
};

struct OfflineCase
{
    const char* name;
    double start; ///< host time
    std::optional<juce::AudioPlayHead::LoopPoints> loop; ///< quarter notes at 120 bpm: two per second
    std::vector<Seek> seeks;
    double seconds;
};

class DawStemsOffline : public DawStemsAtSongLength, public ::testing::WithParamInterface<OfflineCase> {};

TEST_P (DawStemsOffline, ABounceIsSampleExactThroughSeeksAndLoopJumps)
{
    const auto stem = writeStem (dir.getChildFile ("song.wav"), 40.0);
    const auto whole = ondtest::decodeWhole (stem);
    install (stem, 2);
    processor.setNonRealtime (true);

    const auto& c = GetParam();
    head.moveTo (c.start);
    head.loop = c.loop;
    head.playing = true;
    int wrong = 0, firstWrong = -1;

    for (int b = 0; b < (int) (c.seconds * rate) / blockSize; ++b)
    {
        for (auto& seek : c.seeks)
            if (seek.beforeBlock == b)
                head.moveTo (seek.to);

        const auto seconds = head.seconds;
        auto out = block();
        out.applyGain (0.5f); // two parts play the stem

        if (! playsItsOwnSamples (out, seconds, whole) && wrong++ == 0)
            firstWrong = b;
    }

    EXPECT_EQ (wrong, 0) << "first at block " << firstWrong;
}

INSTANTIATE_TEST_SUITE_P (
    Cases, DawStemsOffline,
    ::testing::Values (OfflineCase { "fromBeforeTheTakeThroughMoreThanItKeeps", 0.0, {}, {}, 25.0 },
                       OfflineCase { "aSeekAheadWhilePlaying", 2.0, {}, { Seek { 200, 31.0 } }, 6.0 },
                       OfflineCase { "aSeekBackWhilePlaying", 25.0, {}, { Seek { 300, 3.0 } }, 6.0 },
                       OfflineCase { "aLoopOfTwentySeconds", 4.0, juce::AudioPlayHead::LoopPoints { 10.0, 50.0 }, {}, 50.0 }),
    [] (const auto& c) { return std::string (c.param.name); });

TEST_F (DawStemsAtSongLength, AHostMovedWhileStoppedPlaysExactlyFromItsFirstBlock)
{
    const auto stem = writeStem (dir.getChildFile ("song.wav"), 40.0);
    const auto whole = ondtest::decodeWhole (stem);
    install (stem, 1);

    // The host, stopped, is moved far from where the stem was read, and keeps calling.
    head.moveTo (28.0);

    for (int b = 0; b < 10; ++b)
        block();

    juce::Thread::sleep (300); // the user takes a moment to press play

    head.playing = true;
    int wrong = 0;

    for (int b = 0; b < (int) (2.0 * rate) / blockSize; ++b)
    {
        const auto seconds = head.seconds;
        wrong += playsItsOwnSamples (block(), seconds, whole) ? 0 : 1;
    }

    EXPECT_EQ (wrong, 0);
}

TEST_F (DawStemsAtSongLength, TheAudioCallbackAllocatesNothingThroughSeeksLoopsAndStops)
{
    install (writeStem (dir.getChildFile ("song.wav"), 40.0), 20);
    head.moveTo (5.0);
    block();
    juce::Thread::sleep (300);

    juce::AudioBuffer<float> io (2, blockSize);
    juce::MidiBuffer midi;
    ondtest::ScopedHeapCounter counter;
    head.playing = true;

    for (int b = 0; b < 2000; ++b)
    {
        if (b == 300)
            head.moveTo (30.0); // ahead, to a place not read yet
        else if (b == 600)
            head.moveTo (8.0);  // back
        else if (b == 900)
            head.loop = juce::AudioPlayHead::LoopPoints { 20.0, 40.0 };
        else if (b == 1500)
            head.playing = false;

        io.clear();
        processor.processBlock (io, midi);
        head.advance (blockSize, rate);
    }

    EXPECT_EQ (counter.count(), 0u);
}
