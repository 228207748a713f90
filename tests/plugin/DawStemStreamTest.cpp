// A host-synced stem longer than what it keeps in memory, played through seeks and loop jumps
// by a host in real time. The test is the read-ahead thread too: between two blocks it reads
// all the stream asks for (a read-ahead that keeps up), never during one, so what a block
// plays depends only on what the stream had read before the host's move.

#include "TestEnvironment.h"
#include "plugin/DawStems.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr double stemSeconds = 40.0;

/** Stem sample `i` on channel `ch`: no two within a second are equal in 16 bits. */
float stemSample (juce::int64 i, int ch)
{
    return (float) ((i * 7 + ch * 13) % 65521 - 32760) / 32768.0f;
}

juce::File writeStem (const juce::File& file)
{
    const auto length = (int) (stemSeconds * rate);
    juce::AudioBuffer<float> audio (2, length);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            audio.setSample (ch, i, stemSample (i, ch));

    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, length);
    return file;
}

juce::int64 at (double seconds)
{
    return (juce::int64) (seconds * rate);
}

struct Loop
{
    double from, to;
    bool reported; ///< the host says its loop points
};

struct Jump
{
    int beforeBlock;
    double to;
};

struct Case
{
    const char* name;
    double start;              ///< where the stopped host was before it played
    std::optional<Loop> loop;
    std::vector<Jump> jumps;
    int blocks;
    bool missesTheBlockAfterEachJump; ///< a jump to a place neither kept nor cued
};

class DawStemStream : public ::testing::TestWithParam<Case>
{
protected:
    static void SetUpTestSuite()
    {
        dir = juce::File::createTempFile ("ondalure-dawstream");
        dir.createDirectory();
        stem = writeStem (dir.getChildFile ("stem.wav"));
        whole = ondtest::decodeWhole (stem);
    }

    static void TearDownTestSuite()
    {
        dir.deleteRecursively();
        whole.setSize (0, 0);
    }

    static juce::File dir, stem;
    static juce::AudioBuffer<float> whole;
};

juce::File DawStemStream::dir, DawStemStream::stem;
juce::AudioBuffer<float> DawStemStream::whole;

TEST_P (DawStemStream, EveryBlockPlaysItsOwnSamples)
{
    const auto& c = GetParam();
    const auto stream = ond::openStemForHost (stem, rate);
    ASSERT_NE (stream, nullptr);
    ASSERT_EQ (stream->length(), at (stemSeconds));

    const auto loopStart = c.loop.has_value() && c.loop->reported ? at (c.loop->from) : -1;
    const auto readAll = [&] { while (stream->readAhead()) {} };

    // The stopped host says where it is; then it plays.
    auto position = at (c.start);
    stream->follow (position, loopStart);
    readAll();

    std::set<int> jumpedBefore;
    int wrong = 0, firstWrong = -1;

    for (int b = 0; b < c.blocks; ++b)
    {
        for (auto& jump : c.jumps)
            if (jump.beforeBlock == b)
            {
                position = at (jump.to);
                jumpedBefore.insert (b);
            }

        if (c.loop.has_value() && position >= at (c.loop->to))
        {
            position -= at (c.loop->to) - at (c.loop->from);
            jumpedBefore.insert (b);
        }

        juce::AudioBuffer<float> out (2, blockSize);
        out.clear();
        stream->follow (position, loopStart);
        stream->addTo (out, 0, position, blockSize);

        const auto silent = c.missesTheBlockAfterEachJump && jumpedBefore.count (b) > 0;
        auto exact = true;

        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < blockSize; ++k)
                exact = exact && out.getSample (ch, k) == (silent ? 0.0f : whole.getSample (ch, (int) position + k));

        if (! exact && wrong++ == 0)
            firstWrong = b;

        position += blockSize;
        readAll();
    }

    EXPECT_EQ (wrong, 0) << "first at block " << firstWrong;
}

INSTANTIATE_TEST_SUITE_P (
    Cases, DawStemStream,
    ::testing::Values (
        Case { "fromTheStartThroughMoreThanItKeeps", 0.0, {}, {}, (int) (25.0 * rate / blockSize), false },
        Case { "fromWhereTheStoppedHostWasMoved", 27.5, {}, {}, (int) (5.0 * rate / blockSize), false },
        Case { "aLoopOfEightSecondsWithoutLoopPoints", 10.0, Loop { 10.0, 18.0, false }, {}, (int) (30.0 * rate / blockSize), false },
        Case { "aLoopOfTwentySecondsWithItsLoopPoints", 5.0, Loop { 5.0, 25.0, true }, {}, (int) (50.0 * rate / blockSize), false },
        Case { "aLoopEnteredFromBeforeItsStart", 8.0, Loop { 12.0, 35.0, true }, {}, (int) (60.0 * rate / blockSize), false },
        Case { "aJumpBackWhilePlaying", 20.0, {}, { Jump { 1000, 22.0 } }, (int) (15.0 * rate / blockSize), false },
        Case { "aJumpToTheLoopStartWhilePlaying", 30.0, Loop { 4.0, 30.0, true }, { Jump { 300, 4.0 } }, (int) (8.0 * rate / blockSize), false },
        Case { "aLoopOfTwentySecondsWithoutLoopPoints", 5.0, Loop { 5.0, 25.0, false }, {}, (int) (50.0 * rate / blockSize), true },
        Case { "aJumpAheadToAPlaceNotHeard", 0.0, {}, { Jump { 100, 30.0 } }, (int) (5.0 * rate / blockSize), true }),
    [] (const auto& c) { return std::string (c.param.name); });
} // namespace
