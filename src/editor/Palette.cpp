/*
 * Builds every font; for example, font (10.0f) is 13 units high.
 */
#include "Palette.h"

namespace ond
{
juce::Font font (float size, int style)
{
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), size * 1.3f, style);
}
} // namespace ond
