/*
 * A dimmed card with a message and Cancel and confirm buttons. ask() stores the message, the
 * action and the confirm label, then shows the card in front. Cancel only hides it; confirm hides
 * it and then runs the stored action.
 */
#include "ConfirmOverlay.h"

#include "core/Palette.h"

ConfirmOverlay::ConfirmOverlay()
{
    cancelButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    cancelButton.setColour (juce::TextButton::buttonColourId, ond::white (0x29));
    cancelButton.setColour (juce::TextButton::textColourOffId, ond::text);
    cancelButton.onClick = [this] { setVisible (false); };

    confirmButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    confirmButton.setColour (juce::TextButton::buttonColourId, ond::accent.withAlpha ((juce::uint8) 0xd9));
    confirmButton.setColour (juce::TextButton::textColourOffId, ond::accentDk);
    confirmButton.onClick = [this]
    {
        auto run = action; // the action may ask again, replacing `action`
        setVisible (false);

        // Running the local copy keeps the function alive while it replaces `action`, and hiding
        // first keeps a question it asks visible.
        if (run)
            run();
    };

    addAndMakeVisible (cancelButton);
    addAndMakeVisible (confirmButton);
}

void ConfirmOverlay::ask (const juce::String& newMessage, std::function<void()> newAction, const juce::String& confirmText)
{
    message = newMessage;
    action = std::move (newAction);

    if (confirmButton.getButtonText() != confirmText)
        confirmButton.setButtonText (confirmText); // repaints the button

    setVisible (true);
    toFront (false);
    // Layout and repaint are forced so that the buttons and message follow the current size and
    // text even when the overlay was already visible.
    resized();
    repaint();
}

juce::Rectangle<float> ConfirmOverlay::cardArea() const
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto cw = juce::jmin (w - 40.0f, 380.0f);
    return { (w - cw) / 2.0f, (h - 150.0f) / 2.0f, cw, 150.0f };
}

void ConfirmOverlay::paint (juce::Graphics& g)
{
    const auto card = cardArea();

    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x52));
    g.setColour (ond::panel);
    g.fillRoundedRectangle (card, 12.0f);
    g.setColour (ond::white (0x33));
    // The height 149 is the card's 150 minus the 1 px taken by the half-pixel inset at top and
    // bottom.
    g.drawRoundedRectangle (card.getX() + 0.5f, card.getY() + 0.5f, juce::jmax (card.getWidth() - 1.0f, 0.0f), 149.0f,
                            12.0f, 1.0f);

    g.setColour (ond::text);
    g.setFont (ond::font (14.0f, 0));
    g.drawFittedText (message, juce::roundToInt (card.getX() + 22.0f), juce::roundToInt (card.getY() + 22.0f),
                      juce::roundToInt (juce::jmax (card.getWidth() - 44.0f, 0.0f)), 58,
                      juce::Justification::centred, 3);
}

void ConfirmOverlay::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto cw = juce::roundToInt (juce::jmin ((float) w - 40.0f, 380.0f));
    // cx0 is the card's left edge plus half its inner width (cw minus 44). For example, w 400
    // gives cw 360 and cx0 178, so Cancel spans 74–194 and confirm 206–326 around the centre at
    // 200.
    const auto cx0 = juce::roundToInt ((float) (w - cw) / 2.0f) + juce::jmax (cw - 44, 0) / 2;
    // The buttons start 92 below the card's top; at 36 tall they end 22 above its bottom, the same
    // inset as the message.
    const auto by = juce::roundToInt ((float) (h - 150) / 2.0f) + 92;

    cancelButton.setBounds (cx0 - 104, by, 120, 36);
    confirmButton.setBounds (cx0 + 28, by, 120, 36);
}
