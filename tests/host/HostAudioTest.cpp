/*
 * Checks that the loaded plug-in passes audio through unchanged and reports its tail length. Forty
 * blocks of noise go through it with a scripted play head, once stopped and once moving, and every
 * output sample must equal its input exactly. The tail is 3600 seconds in real time and drops to 0
 * after a re-prepare in offline mode.
 */
#include "PluginHost.h"

#include <gtest/gtest.h>

using namespace hosttest;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

struct PassThroughCase
{
    const char* name;
    bool playing;
};

class HostPassThrough : public ::testing::TestWithParam<PassThroughCase> {};
} // namespace

TEST_P (HostPassThrough, OutputEqualsInputSampleForSample)
{
    auto plugin = loadPlugin (rate, blockSize);
    ASSERT_NE (plugin, nullptr);

    ScriptedPlayHead head;
    head.playing = GetParam().playing;
    plugin->setPlayHead (&head);

    juce::MidiBuffer midi;

    for (int block = 0; block < 40; ++block)
    {
        juce::AudioBuffer<float> input (2, blockSize);
        fillWithNoise (input, block);
        // processBlock works in place, so io is a copy and input keeps the original for the
        // comparison.
        juce::AudioBuffer<float> io (input);

        plugin->processBlock (io, midi);
        // Moves the play head on by one block of 512 samples, so in the moving case each block
        // sees a later position.
        head.advance (blockSize, rate);

        // Exact float equality with no tolerance: any gain or processing at all fails the test.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (io.getSample (ch, i), input.getSample (ch, i))
                    << "block " << block << " channel " << ch << " sample " << i;
    }

    // head is a local that is destroyed before plugin, so the play head is detached first.
    plugin->setPlayHead (nullptr);
    plugin->releaseResources();
}

// The name function turns each case into the test name suffix stopped or moving.
INSTANTIATE_TEST_SUITE_P (Transport, HostPassThrough,
                          ::testing::Values (PassThroughCase { "stopped", false },
                                             PassThroughCase { "moving", true }),
                          [] (const ::testing::TestParamInfo<PassThroughCase>& p) { return std::string (p.param.name); });

TEST (HostTail, AnHourInRealTimeAndNoneOffline)
{
    auto plugin = loadPlugin (rate, blockSize);
    ASSERT_NE (plugin, nullptr);
    EXPECT_DOUBLE_EQ (plugin->getTailLengthSeconds(), 3600.0);

    plugin->releaseResources();
    // The tail length is read again only after prepareToPlay, which follows the switch to offline
    // mode.
    plugin->setNonRealtime (true);
    plugin->prepareToPlay (rate, blockSize);
    EXPECT_DOUBLE_EQ (plugin->getTailLengthSeconds(), 0.0);
}
