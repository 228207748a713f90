/*
 * A dimmed card with two buttons asks whether to align a newly loaded stem or only preview it.
 * offer() shows it in front without taking focus. Either button goes through choose(), which hides
 * the card and then passes true (align) or false (preview) to onChoice.
 */
#include "AlignPromptOverlay.h"

#include "core/Palette.h"

AlignPromptOverlay::AlignPromptOverlay()
{
    for (auto* b : { &previewButton, &alignButton })
    {
        b->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        addAndMakeVisible (b);
    }

    previewButton.setColour (juce::TextButton::buttonColourId, ond::white (0x29));
    previewButton.setColour (juce::TextButton::textColourOffId, ond::text);
    alignButton.setColour (juce::TextButton::buttonColourId, ond::accent.withAlpha ((juce::uint8) 0xd9));
    alignButton.setColour (juce::TextButton::textColourOffId, ond::accentDk);

    previewButton.onClick = [this] { choose (false); };
    alignButton.onClick = [this] { choose (true); };
}

void AlignPromptOverlay::offer()
{
    setVisible (true);
    toFront (false);
}

void AlignPromptOverlay::choose (bool autoAlign)
{
    // Hiding comes before the callback, so an onChoice that calls offer() again leaves the card
    // visible.
    setVisible (false);

    if (onChoice)
        onChoice (autoAlign);
}

juce::Rectangle<int> AlignPromptOverlay::cardArea() const
{
    // The card is at most 380 wide, keeps 20 px margins on each side and is always 160 tall; e.g.
    // a 300 by 400 overlay gives cw 260, placed at x 20, y 120.
    const auto cw = juce::jmin (getWidth() - 40, 380);
    return { (getWidth() - cw) / 2, (getHeight() - 160) / 2, cw, 160 };
}

void AlignPromptOverlay::paint (juce::Graphics& g)
{
    const auto card = cardArea().toFloat();

    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x52));
    g.setColour (ond::panel);
    g.fillRoundedRectangle (card, 12.0f);
    g.setColour (ond::white (0x33));
    g.drawRoundedRectangle (card.reduced (0.5f), 12.0f, 1.0f);

    g.setColour (ond::text);
    g.setFont (ond::font (17.0f, juce::Font::bold));
    g.drawText ("Stem ready", card.withTrimmedTop (20.0f).withHeight (24.0f), juce::Justification::centred);
    g.setColour (ond::textDim);
    g.setFont (ond::font (14.0f, 0));
    g.drawFittedText ("Auto-align this stem to your recording now?",
                      card.reduced (22.0f, 0.0f).withTrimmedTop (52.0f).withHeight (40.0f).toNearestInt(),
                      juce::Justification::centred, 2);
}

void AlignPromptOverlay::resized()
{
    const auto card = cardArea();
    // The buttons start 56 above the card bottom and are 36 tall, which leaves a 20 px margin
    // below them; each is 120 wide, with a 16 px gap centred on the card.
    const auto y = card.getBottom() - 56, centre = card.getCentreX();

    previewButton.setBounds (centre - 128, y, 120, 36);
    alignButton.setBounds (centre + 8, y, 120, 36);
}
