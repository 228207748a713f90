#include "editor/PluginEditor.h"

#include "editor/Palette.h"

OndalureAudioProcessorEditor::OndalureAudioProcessorEditor (OndalureAudioProcessor& p)
    : AudioProcessorEditor (p), processor (p)
{
    recWave.setExternalThumb (&processor.recThumb);
    recWave.onSeek = [this] (double t) { processor.seekPlayback (t); };

    genWave.placeholder = "Pick Use Version 1 / 2 to preview here";
    genWave.onSeek = [this] (double t) { processor.seekPlayback (t); };

    addAndMakeVisible (recWave);
    addAndMakeVisible (genWave);
    setSize (1080, 700);
}

OndalureAudioProcessorEditor::~OndalureAudioProcessorEditor()
{
    recWave.setExternalThumb (nullptr);
}

void OndalureAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient::vertical (ond::bgTop, 0.0f, ond::bgBot, (float) getHeight()));
    g.fillAll();
}

void OndalureAudioProcessorEditor::resized()
{
    recWave.setBounds (20, 96, 1040, 120);
    genWave.setBounds (20, 236, 1040, 120);
}
