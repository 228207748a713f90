#pragma once

#include "playback/WaveformDisplay.h"
#include "plugin/PluginProcessor.h"

/** The plug-in window: the recording view on top, the generated view below. */
class OndalureAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit OndalureAudioProcessorEditor (OndalureAudioProcessor&);
    ~OndalureAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    OndalureAudioProcessor& processor;
    ond::WaveformDisplay recWave, genWave;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OndalureAudioProcessorEditor)
};
