// processBlock at 48 kHz with 512-sample stereo blocks while the host plays and 20 filled
// stereo host-synced slots are mixed in, beside a plain loop that adds the same 20 buffers
// at the same positions. Also counts heap allocations of the audio callback ("allocs",
// which must stay 0).

#include "ProcessorInternals.h"
#include "plugin/PluginProcessor.h"

#include "AllocationCounter.h"
#include "RatioReporter.h"
#include "ScriptedPlayHead.h"
#include "StemStreams.h"
#include "TestEnvironment.h"

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int numSlots = 20;
constexpr int slotSeconds = 10;
// 10 s at 48 kHz is 480000 samples per slot; every read position must stay below this.
constexpr int slotLength = slotSeconds * (int) rate;

std::vector<juce::AudioBuffer<float>> makeSlots()
{
    std::vector<juce::AudioBuffer<float>> slots;
    // A fixed seed gives every run the same noise, within ±0.025 per sample.
    juce::Random random (3);

    for (int i = 0; i < numSlots; ++i)
    {
        juce::AudioBuffer<float> audio (2, slotLength);

        for (int ch = 0; ch < 2; ++ch)
            for (int s = 0; s < slotLength; ++s)
                audio.setSample (ch, s, (random.nextFloat() - 0.5f) * 0.05f);

        slots.push_back (std::move (audio));
    }

    return slots;
}

const std::vector<juce::AudioBuffer<float>>& sharedSlots()
{
    // Built once on first use and shared, so both benchmarks mix identical buffers and the build
    // cost falls before either timed loop.
    static const auto slots = makeSlots();
    return slots;
}

void plainAddLoop (benchmark::State& state)
{
    const auto& slots = sharedSlots();
    juce::AudioBuffer<float> io (2, blockSize);
    int position = 0;

    for (auto _ : state)
    {
        for (auto& audio : slots)
            for (int ch = 0; ch < 2; ++ch)
                io.addFrom (ch, 0, audio, ch, position, blockSize);

        // Wrapping modulo slotLength - blockSize keeps every position below 479488, so a
        // 512-sample read ends before sample 480000.
        position = (position + blockSize) % (slotLength - blockSize);
        benchmark::DoNotOptimize (io.getReadPointer (0));
        benchmark::ClobberMemory();
    }
}

void processBlockTwentySlots (benchmark::State& state)
{
    OndalureAudioProcessor processor { ondtest::offlineAddresses() };
    ondtest::ScriptedPlayHead head;
    head.playing = true;
    processor.setPlayHead (&head);
    processor.prepareToPlay (rate, blockSize);
    ondtest::internals (processor).dawSync = true;

    for (size_t i = 0; i < sharedSlots().size(); ++i)
        ondtest::internals (processor).dawStems.install ((int) i, ondtest::streamOf (sharedSlots()[i], rate), 0.0);

    juce::AudioBuffer<float> io (2, blockSize);
    juce::MidiBuffer midi;
    // wrapSeconds is 479488 / 48000, about 9.99 s; the host time is pulled back by it once
    // reached, so playback stays inside the 10 s slots as plainAddLoop does.
    const auto wrapSeconds = (slotLength - blockSize) / rate;

    // Started after setup, so allocations made while preparing and installing the slots are
    // excluded.
    ondtest::ScopedAllocationCounter allocations;

    for (auto _ : state)
    {
        processor.processBlock (io, midi);
        head.advance (blockSize, rate);

        if (head.seconds >= wrapSeconds)
            head.seconds -= wrapSeconds;

        benchmark::DoNotOptimize (io.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    state.counters["allocs"] = (double) allocations.count();
    // head is destroyed before processor, so the processor is detached from it first.
    processor.setPlayHead (nullptr);
}
} // namespace

BENCHMARK (plainAddLoop);
BENCHMARK (processBlockTwentySlots);

// Registers the comparison while the program's statics are initialised, ahead of the benchmark
// run.
static const bool ratiosDeclared = []
{
    ondbench::compareWith ("processBlockTwentySlots", "plainAddLoop");
    return true;
}();
