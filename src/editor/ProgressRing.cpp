/*
 * Draws a progress circle: a faint full ring as the track, an accent arc for `progress` and an
 * optional small centred label, with mouse clicks passed through to what lies beneath.
 */
#include "ProgressRing.h"

ProgressRing::ProgressRing()
{
    setInterceptsMouseClicks (false, false);
}

void ProgressRing::paint (juce::Graphics& g)
{
    constexpr float line = 2.8f;
    const auto w = (float) getWidth(), h = (float) getHeight();
    // The ring is inset about 2.9 px on each side so the 2.8 px stroke stays inside the bounds; a
    // 30 px wide ring gives 30 - 3 - 2.8 = 24.2 px, spanning x 2.9 to 27.1.
    const juce::Rectangle<float> b (2.9f, 2.9f, juce::jmax (juce::jmax (w - 3.0f, 0.0f) - 2.8f, 0.0f),
                                    juce::jmax (juce::jmax (h - 3.0f, 0.0f) - 2.8f, 0.0f));

    g.setColour (ond::white (0x29));
    g.drawEllipse (b, line);

    // Values at or below 0.003 draw no arc, so a nearly empty ring shows only its track; 0.25
    // draws a quarter from twelve to three o'clock.
    if (progress > 0.003f)
    {
        juce::Path arc;
        arc.addCentredArc (b.getCentreX(), b.getCentreY(), b.getWidth() / 2, b.getHeight() / 2, 0.0f,
                           0.0f, progress * juce::MathConstants<float>::twoPi, true);
        g.setColour (colour);
        g.strokePath (arc, juce::PathStrokeType (line, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    if (label.isNotEmpty())
    {
        g.setColour (ond::text.withAlpha ((juce::uint8) 0xcc));
        g.setFont (ond::font (7.5f, 1));
        g.drawText (label, getLocalBounds(), juce::Justification::centred, true);
    }
}
