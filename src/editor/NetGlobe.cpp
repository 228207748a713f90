#include "editor/NetGlobe.h"

NetGlobe::NetGlobe()
{
    setInterceptsMouseClicks (false, false);
}

void NetGlobe::setRunning (bool shouldRun)
{
    setVisible (shouldRun);

    if (shouldRun)
        startTimer (50);
    else
        stopTimer();

    repaint();
}

void NetGlobe::drawGlobe (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    g.setColour (colour);
    g.drawEllipse (area, 1.4f);
    g.drawLine (x, y + h / 2.0f, x + w, y + h / 2.0f, 1.4f);
    g.drawEllipse (x + 0.32f * w, y, w - 0.64f * w, h, 1.4f);
    g.drawLine (x + 0.17f * w, y + 0.27f * h, x + w - 0.17f * w, y + 0.27f * h, 1.26f);
    g.drawLine (x + 0.17f * w, y + h - 0.27f * h, x + w - 0.17f * w, y + h - 0.27f * h, 1.26f);
}

juce::Colour NetGlobe::pulseColour (float pulseValue)
{
    return juce::Colour (0xFFFF4D4F).withAlpha ((juce::uint8) juce::roundToInt ((0.3f + 0.7f * pulseValue) * 255.0f));
}

void NetGlobe::paint (juce::Graphics& g)
{
    drawGlobe (g, getLocalBounds().toFloat().reduced (2.0f), pulseColour (pulse));
}

void NetGlobe::timerCallback()
{
    angle += 0.2f;
    pulse = 0.5f + 0.5f * std::sin (angle);
    repaint();
}
