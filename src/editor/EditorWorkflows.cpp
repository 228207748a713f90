// Entry points of the workflows that are built on the window: the header menu and sign-in,
// parts navigation, generation, Max-quality stems, alignment, export and captcha. The window
// wires its controls to these; each body comes with its workflow and until then does nothing.

#include "PluginEditor.h"

void OndalureAudioProcessorEditor::switchToPart (int) {}
void OndalureAudioProcessorEditor::nextOrNewPart() {}
void OndalureAudioProcessorEditor::showPartList() {}
void OndalureAudioProcessorEditor::confirmClearPart() {}
void OndalureAudioProcessorEditor::reRenderAligned() {}
void OndalureAudioProcessorEditor::previewAdjustment() {}
void OndalureAudioProcessorEditor::runGenerate() {}
void OndalureAudioProcessorEditor::onUpgradeQuality() {}
void OndalureAudioProcessorEditor::toggleGen (int) {}
void OndalureAudioProcessorEditor::onTranspose() {}
void OndalureAudioProcessorEditor::exportStem() {}
juce::File OndalureAudioProcessorEditor::dragOutFile() { return {}; }
void OndalureAudioProcessorEditor::alignPromptChosen (bool) {}

void OndalureAudioProcessorEditor::updatePartLabel()
{
    // The part list's enabling rules for the previous/next buttons come with parts navigation.
    const auto text = "Part " + juce::String (processor.currentPartIdx + 1);

    if (partLabel.getText() != text)
        partLabel.setText (text, juce::dontSendNotification);
}
