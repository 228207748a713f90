// processBlock at 48 kHz with 512-sample stereo blocks: idle pass-through and a preview of
// two tracks, beside a plain copy of the same buffers. Also counts heap allocations made
// by the audio callback in steady state (reported as "allocs", which must stay 0).

#include "ProcessorInternals.h"
#include "plugin/PluginProcessor.h"

#include "AllocationCounter.h"
#include "RatioReporter.h"
#include "ScriptedPlayHead.h"
#include "TestEnvironment.h"

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

juce::AudioBuffer<float> noiseBlock()
{
    juce::AudioBuffer<float> b (2, blockSize);
    juce::Random r (7);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            b.setSample (ch, i, r.nextFloat() - 0.5f);

    return b;
}

void plainCopy (benchmark::State& state)
{
    const auto input = noiseBlock();
    juce::AudioBuffer<float> io (2, blockSize);

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            io.copyFrom (ch, 0, input, ch, 0, blockSize);

        benchmark::DoNotOptimize (io.getReadPointer (0));
        benchmark::ClobberMemory();
    }
}

/** Runs processBlock in place on a block of noise, as a host does per callback. */
void runProcessor (benchmark::State& state, OndalureAudioProcessor& processor)
{
    auto io = noiseBlock();
    juce::MidiBuffer midi;

    ondtest::ScopedAllocationCounter allocations;

    for (auto _ : state)
    {
        processor.processBlock (io, midi);
        benchmark::DoNotOptimize (io.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    state.counters["allocs"] = (double) allocations.count();
}

void idlePassThrough (benchmark::State& state)
{
    OndalureAudioProcessor processor { ondtest::offlineAddresses() };
    ondtest::ScriptedPlayHead head;
    processor.setPlayHead (&head);
    processor.prepareToPlay (rate, blockSize);

    runProcessor (state, processor);
    processor.setPlayHead (nullptr);
}

void previewTwoTracks (benchmark::State& state)
{
    const auto dir = juce::File::createTempFile ("ondalure-bench");
    const auto a = ondtest::writeSineWav (dir.getChildFile ("a.wav"), rate, 600.0, 220.0);
    const auto b = ondtest::writeSineWav (dir.getChildFile ("b.wav"), rate, 600.0, 330.0);

    OndalureAudioProcessor processor { ondtest::offlineAddresses() };
    ondtest::ScriptedPlayHead head;
    processor.setPlayHead (&head);
    processor.prepareToPlay (rate, blockSize);

    processor.recordingPlayer().loadStem ("recording", a);
    ondtest::internals (processor).recPlaybackLoaded = true;
    processor.selectGenerated (b, false);
    processor.setSyncMode (true, true);
    juce::Thread::sleep (300);

    runProcessor (state, processor);

    processor.setPlayHead (nullptr);
    processor.setSyncMode (false, false);
    dir.deleteRecursively();
}
} // namespace

BENCHMARK (plainCopy);
BENCHMARK (idlePassThrough);
BENCHMARK (previewTwoTracks);

static const bool ratiosDeclared = []
{
    ondbench::compareWith ("idlePassThrough", "plainCopy");
    ondbench::compareWith ("previewTwoTracks", "plainCopy");
    return true;
}();
