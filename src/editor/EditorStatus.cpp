// The header's status line and the indicators beside it.

#include "PluginEditor.h"

#include "core/Palette.h"

namespace
{
// Pixel width that every status text is fitted to before it is shown.
constexpr float maxStatusWidth = 192.0f;
const juce::Colour errorColour { 0xFFFF6B6B };

/** `text` as it fits `width` px in the status font: cut and ended with "…" when wider. */
juce::String fitted (const juce::String& text, float width)
{
    const auto f = ond::font (13.0f);

    // Text that already fits is returned unchanged, without an ellipsis.
    if (f.getStringWidthFloat (text) <= width)
        return text;

    const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
    auto shown = text;

    // Characters are dropped one at a time until the text plus the ellipsis fits. If nothing fits,
    // the result is the ellipsis alone.
    while (shown.isNotEmpty() && f.getStringWidthFloat (shown + ellipsis) > width)
        shown = shown.dropLastCharacters (1);

    return shown + ellipsis;
}
} // namespace

void OndalureAudioProcessorEditor::setStatus (const juce::String& text, bool busy)
{
    showStatus (fitted (text, maxStatusWidth), text, busy);
}

void OndalureAudioProcessorEditor::showRunningStep (const juce::String& step, const juce::String& elapsed)
{
    // A long step name gives way before the running time does.
    const auto tail = "   " + elapsed;
    // The elapsed tail is measured first, and the step name gets whatever width is left. For
    // example, a 40 px tail leaves 152 px for the name. A negative room shrinks the name to just
    // the ellipsis.
    const auto room = maxStatusWidth - ond::font (13.0f).getStringWidthFloat (tail);
    showStatus (fitted (step, room) + tail, step + tail, true);
}

void OndalureAudioProcessorEditor::showStatus (const juce::String& shown, const juce::String& full, bool busy)
{
    statusIsError = false;
    statusLabel.setColour (juce::Label::textColourId, busy ? ond::accent : ond::textDim);
    // The tooltip always carries the full, uncut text, so a shortened line can still be read.
    statusLabel.setTooltip (full);
    statusLabel.setText (shown, juce::dontSendNotification);
    fitStatusLabel();
}

void OndalureAudioProcessorEditor::showStage (const juce::String& text)
{
    setStatus (text, true);
}

void OndalureAudioProcessorEditor::setError (const juce::String& text)
{
    // statusIsError stays set until a later showStatus clears it. updateAuthUI checks it before
    // writing the credits line.
    statusIsError = true;
    statusLabel.setColour (juce::Label::textColourId, errorColour);
    statusLabel.setTooltip (text.isEmpty() ? juce::String ("Error") : text);
    statusLabel.setText ("ERROR", juce::dontSendNotification);
    fitStatusLabel();
}

void OndalureAudioProcessorEditor::fitStatusLabel()
{
    const auto w = juce::roundToInt (ond::font (13.0f).getStringWidthFloat (statusLabel.getText()));
    // The label grows leftwards from statusRight, within 40 to 200 px of room, and text narrower
    // than 12 px gets a 20 px box. For example, 100 px of text with 300 px of space gives
    // available 200 and a width of 108.
    const auto available = juce::jlimit (40, 200, statusRight - headerStatusArea.getX());
    const auto width = w < 12 ? 20 : juce::jmin (available, w + 8);

    statusLabel.setBounds (statusRight - width, headerStatusArea.getY(), width, headerStatusArea.getHeight());
}

void OndalureAudioProcessorEditor::layoutRings()
{
    auto x = headerStatusArea.getRight();
    const auto y = headerStatusArea.getY() + headerStatusArea.getHeight() / 2 - 14;
    bool anyVisible = false;

    // Visible indicators stack right to left from the status area's right edge in the order globe,
    // stem, generate. Each is 29 px with a 4 px gap, and hidden ones take no space.
    for (auto* indicator : std::initializer_list<juce::Component*> { &netGlobe, &stemRing, &generateRing })
    {
        if (! indicator->isVisible())
            continue;

        indicator->setBounds (x - 29, y, 29, 29);
        x -= 33;
        anyVisible = true;
    }

    // statusRight ends 6 px left of the last ring, or at the area's right edge when no ring is
    // shown. fitStatusLabel reruns so the label follows.
    statusRight = anyVisible ? x - 6 : x;
    fitStatusLabel();
}
