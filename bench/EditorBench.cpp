// The plug-in window: building it and painting it the first time, beside a bare window of the
// same size with one button; and one idle 50 ms timer tick ("allocs": the heap allocations the
// message thread makes in the ticks, which must stay 0; the processor's own threads are not
// counted, and its addresses lead nowhere, so it fetches nothing meanwhile).

#include "editor/PluginEditor.h"

#include "AllocationCounter.h"
#include "RatioReporter.h"
#include "TestEnvironment.h"

namespace
{
void blankWindowFirstPaint (benchmark::State& state)
{
    for (auto _ : state)
    {
        juce::Component window;
        juce::TextButton button ("Play for Me");
        window.addAndMakeVisible (button);
        window.setSize (1080, 700);
        button.setBounds (722, 632, 332, 42);
        auto image = window.createComponentSnapshot (window.getLocalBounds());
        benchmark::DoNotOptimize (image.getPixelAt (540, 350));
    }
}

void editorBuildAndFirstPaint (benchmark::State& state)
{
    OndalureAudioProcessor processor { ondtest::offlineAddresses() };

    for (auto _ : state)
    {
        OndalureAudioProcessorEditor editor (processor);
        auto image = editor.createComponentSnapshot (editor.getLocalBounds());
        benchmark::DoNotOptimize (image.getPixelAt (540, 350));
    }
}

void editorIdleTick (benchmark::State& state)
{
    OndalureAudioProcessor processor { ondtest::offlineAddresses() };
    OndalureAudioProcessorEditor editor (processor);
    editor.setVisible (true);

    for (int i = 0; i < 3; ++i)
        editor.timerCallback(); // picks up the initial state

    ondtest::ScopedAllocationCounter allocations;

    for (auto _ : state)
        editor.timerCallback();

    state.counters["allocs"] = (double) allocations.count();
}
} // namespace

BENCHMARK (blankWindowFirstPaint)->Unit (benchmark::kMillisecond);
BENCHMARK (editorBuildAndFirstPaint)->Unit (benchmark::kMillisecond);
BENCHMARK (editorIdleTick)->Unit (benchmark::kMicrosecond);

static const bool ratiosDeclared = []
{
    ondbench::compareWith ("editorBuildAndFirstPaint", "blankWindowFirstPaint");
    return true;
}();
