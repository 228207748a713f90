/*
 * Draws a red wire globe whose opacity pulses. setRunning shows the globe and drives a 50 ms
 * timer, each tick advances the phase and repaints, and paint maps pulse 0...1 to 30...100 %
 * opacity.
 */
#include "NetGlobe.h"

#include <cmath>

NetGlobe::NetGlobe()
{
    // Clicks pass through to the components beneath.
    setInterceptsMouseClicks (false, false);
}

void NetGlobe::setRunning (bool shouldRun)
{
    setVisible (shouldRun);

    if (shouldRun)
        startTimer (50);
    else
        stopTimer();
}

void NetGlobe::timerCallback()
{
    angle += 0.2f;
    pulse = 0.5f + 0.5f * std::sin (angle);
    repaint();
}

void NetGlobe::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat().reduced (2.0f);
    const auto x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();

    g.setColour (juce::Colour (0xFFFF4D4F).withAlpha ((juce::uint8) juce::roundToInt ((0.3f + 0.7f * pulse) * 255.0f)));
    g.drawEllipse (b, 1.4f);
    g.drawLine (x, b.getCentreY(), x + w, b.getCentreY(), 1.4f);
    g.drawEllipse (x + 0.32f * w, y, w - 0.64f * w, h, 1.4f);
    g.drawLine (x + 0.17f * w, y + 0.27f * h, x + w - 0.17f * w, y + 0.27f * h, 1.26f);
    g.drawLine (x + 0.17f * w, y + h - 0.27f * h, x + w - 0.17f * w, y + h - 0.27f * h, 1.26f);
}
