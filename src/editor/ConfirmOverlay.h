#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A yes/no question over the whole window. Only the latest question's action runs, and only
    when its confirm button is pressed. Blocks the controls underneath while shown. Message thread only.
*/
class ConfirmOverlay : public juce::Component
{
public:
    ConfirmOverlay();

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Shows `message` with `confirmText` on the confirm button; `action` replaces any pending one. */
    void ask (const juce::String& message, std::function<void()> action, const juce::String& confirmText);

    juce::String message;
    std::function<void()> action;
    juce::TextButton cancelButton { "Cancel" };
    juce::TextButton confirmButton { "Continue" };

private:
    juce::Rectangle<float> cardArea() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConfirmOverlay)
};
