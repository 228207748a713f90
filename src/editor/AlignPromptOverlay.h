#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The "Stem ready" card over the window that offers to align a newly loaded stem to the
    recording ("Auto-align", true) or to just preview it ("Just preview", false). Hidden until
    offer() is called; either button hides it and reports the choice. Message thread only.
*/
class AlignPromptOverlay : public juce::Component
{
public:
    AlignPromptOverlay();

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Shows the card in front of the window's controls. */
    void offer();

    std::function<void (bool autoAlign)> onChoice;
    juce::TextButton previewButton { "Just preview" };
    juce::TextButton alignButton { "Auto-align" };

private:
    juce::Rectangle<int> cardArea() const;
    void choose (bool autoAlign);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlignPromptOverlay)
};
