/*
 * Implements the shared font and card helpers. fillCard paints the fill, the outline and the top
 * highlight in that order, each over the one before.
 */
#include "Palette.h"

namespace ond
{
juce::Font font (float size, int style)
{
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), size * 1.3f, style);
}

void fillCard (juce::Graphics& g, juce::Rectangle<int> area, float r)
{
    const auto x = (float) area.getX(), y = (float) area.getY();
    const auto w = (float) area.getWidth(), h = (float) area.getHeight();

    g.setGradientFill (juce::ColourGradient (white (0x29), x, y, white (0x0f), x, y + h, false));
    g.fillRoundedRectangle (x, y, w, h, r);

    g.setColour (white (0x33));
    // Inset by half a pixel so the 1-pixel stroke lands on whole pixels; the size is clamped at
    // zero for tiny areas.
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), r, 1.0f);

    g.setColour (white (0x1f));
    g.drawLine (x + r, y + 1.0f, x + w - r, y + 1.0f, 1.0f);
}
} // namespace ond
