// The header's status line and the indicators beside it.

#include "PluginEditor.h"

#include "core/Palette.h"

namespace
{
constexpr float maxStatusWidth = 192.0f;
const juce::Colour errorColour { 0xFFFF6B6B };
} // namespace

void OndalureAudioProcessorEditor::setStatus (const juce::String& text, bool busy)
{
    statusIsError = false;
    statusLabel.setColour (juce::Label::textColourId, busy ? ond::accent : ond::textDim);
    statusLabel.setTooltip (text);

    const auto f = ond::font (13.0f);
    auto shown = text;

    if (f.getStringWidthFloat (text) > maxStatusWidth)
    {
        const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));

        while (shown.isNotEmpty() && f.getStringWidthFloat (shown + ellipsis) > maxStatusWidth)
            shown = shown.dropLastCharacters (1);

        shown += ellipsis;
    }

    statusLabel.setText (shown, juce::dontSendNotification);
    fitStatusLabel();
}

void OndalureAudioProcessorEditor::setError (const juce::String& text)
{
    statusIsError = true;
    statusLabel.setColour (juce::Label::textColourId, errorColour);
    statusLabel.setTooltip (text.isEmpty() ? juce::String ("Error") : text);
    statusLabel.setText ("ERROR", juce::dontSendNotification);
    fitStatusLabel();
}

void OndalureAudioProcessorEditor::fitStatusLabel()
{
    const auto w = juce::roundToInt (ond::font (13.0f).getStringWidthFloat (statusLabel.getText()));
    const auto available = juce::jlimit (40, 200, statusRight - headerStatusArea.getX());
    const auto width = w < 12 ? 20 : juce::jmin (available, w + 8);

    statusLabel.setBounds (statusRight - width, headerStatusArea.getY(), width, headerStatusArea.getHeight());
}

void OndalureAudioProcessorEditor::layoutRings()
{
    auto x = headerStatusArea.getRight();
    const auto y = headerStatusArea.getY() + headerStatusArea.getHeight() / 2 - 14;
    bool anyVisible = false;

    for (auto* indicator : std::initializer_list<juce::Component*> { &netGlobe, &stemRing, &generateRing })
    {
        if (! indicator->isVisible())
            continue;

        indicator->setBounds (x - 29, y, 29, 29);
        x -= 33;
        anyVisible = true;
    }

    statusRight = anyVisible ? x - 6 : x;
    fitStatusLabel();
}
