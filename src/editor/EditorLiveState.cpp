// The copy between the window's live state and the current part's record, one small step per
// group of fields: the workflows' fields (versions, stems, alignment and the caches) are the
// LiveSession's, the controls are the window's, the take is the processor's.

#include "PluginEditor.h"

void OndalureAudioProcessorEditor::saveLiveStateInto (OndalureAudioProcessor::UiSession& s)
{
    s.valid = true;
    savePreviewButtonsInto (s);
    alignmentFlow.saveAlignToCache();
    live.saveLiveStateInto (s);
    s.offsetMs = shiftBox.value;
    s.stretch = stretchBox.value;
    saveChoicesInto (s);
    processor.storeRecordingInto (s);
}

void OndalureAudioProcessorEditor::loadLiveStateFrom (const OndalureAudioProcessor::UiSession& s)
{
    live.loadLiveStateFrom (s);
    setShiftAndStretch (s.offsetMs, s.stretch);
    loadChoicesFrom (s);
    processor.loadRecordingFrom (s);
    recWave.repaint();
    loadPreviewButtonsFrom (s);
}

void OndalureAudioProcessorEditor::savePreviewButtonsInto (OndalureAudioProcessor::UiSession& s) const
{
    s.recMuted = recMuteButton.getToggleState();
    s.genMuted = genMuteButton.getToggleState();
    s.recAttenuated = recHalfButton.getToggleState();
    s.genAttenuated = genHalfButton.getToggleState();
}

void OndalureAudioProcessorEditor::loadPreviewButtonsFrom (const OndalureAudioProcessor::UiSession& s)
{
    recMuteButton.setToggleState (s.recMuted, juce::dontSendNotification);
    genMuteButton.setToggleState (s.genMuted, juce::dontSendNotification);
    recHalfButton.setToggleState (s.recAttenuated, juce::dontSendNotification);
    genHalfButton.setToggleState (s.genAttenuated, juce::dontSendNotification);
    applyRecPreviewGain();
    applyGenPreviewGain();
}

void OndalureAudioProcessorEditor::saveChoicesInto (OndalureAudioProcessor::UiSession& s) const
{
    s.instrumentIdx = -1;

    for (int i = 0; i < instrumentToggles.size(); ++i)
    {
        if (instrumentToggles[i]->getToggleState())
        {
            s.instrumentIdx = i;
            break;
        }
    }

    s.style = styleBox.getText();
    s.prompt = promptEditor.getText();
}

void OndalureAudioProcessorEditor::loadChoicesFrom (const OndalureAudioProcessor::UiSession& s)
{
    for (int i = 0; i < instrumentToggles.size(); ++i)
        instrumentToggles[i]->setToggleState (i == s.instrumentIdx, juce::dontSendNotification);

    auto styleId = 0;

    for (int i = 0; i < styleBox.getNumItems() && styleId == 0; ++i)
        if (styleBox.getItemText (i) == s.style)
            styleId = styleBox.getItemId (i);

    styleBox.setSelectedId (styleId, juce::dontSendNotification);
    promptEditor.setText (s.prompt, false);
}
