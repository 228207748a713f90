// What the workflows ask of the window: its side of ond::WorkflowWindow.

#include "PluginEditor.h"

void OndalureAudioProcessorEditor::updatePartLabel()
{
    // The part list's enabling rules for the previous/next buttons come with parts navigation.
    const auto text = "Part " + juce::String (processor.currentPartIdx + 1);

    if (partLabel.getText() != text)
        partLabel.setText (text, juce::dontSendNotification);
}

void OndalureAudioProcessorEditor::confirm (const juce::String& text, std::function<void()> action,
                                            const juce::String& buttonText)
{
    confirmOverlay.ask (text, std::move (action), buttonText);
}

void OndalureAudioProcessorEditor::showMenu (juce::PopupMenu menu, MenuAnchor anchor, std::function<void (int)> chosen)
{
    auto& target = anchor == MenuAnchor::partLabel ? static_cast<juce::Component&> (partLabel) : transposeButton;
    const auto before = getChildren();

    menu.setLookAndFeel (&lnf);
    menu.showMenuAsync (juce::PopupMenu::Options().withParentComponent (this).withTargetComponent (&target),
                        [editor = SafePointer<OndalureAudioProcessorEditor> (this), chosen = std::move (chosen)] (int id)
                        {
                            if (editor != nullptr && chosen)
                                chosen (id);
                        });

    fixMenuWindow (before);
}

void OndalureAudioProcessorEditor::flashRecordButton()
{
    recordFlash = 60;
}

void OndalureAudioProcessorEditor::pulseInstruments()
{
    instrumentPulseOn = true;
    instrumentPulseTicks = 0;
}

juce::String OndalureAudioProcessorEditor::style() const { return styleBox.getText(); }
juce::String OndalureAudioProcessorEditor::prompt() const { return promptEditor.getText(); }
double OndalureAudioProcessorEditor::shiftMs() const { return shiftBox.value; }
double OndalureAudioProcessorEditor::stretch() const { return stretchBox.value; }

void OndalureAudioProcessorEditor::setShiftAndStretch (double ms, double factor)
{
    shiftBox.setValue (ms);
    stretchBox.setValue (factor);
}
