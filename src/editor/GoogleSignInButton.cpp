#include "editor/GoogleSignInButton.h"

#include "core/Palette.h"

namespace
{
// The G is a thick ring open at the upper right, in four coloured arcs, with a blue
// bar from the centre to the right edge.
constexpr float centre = 24.0f, ringRadius = 14.5f, ringWidth = 9.0f;

juce::String pointAt (float degrees)
{
    const auto a = juce::degreesToRadians (degrees);
    return juce::String (centre + ringRadius * std::cos (a), 3) + "," + juce::String (centre + ringRadius * std::sin (a), 3);
}

/** One arc of the ring, clockwise on screen from `from` to `to` degrees (0 = three o'clock). */
juce::String arc (const char* colour, float from, float to)
{
    return "<path fill='none' stroke='" + juce::String (colour) + "' stroke-width='" + juce::String (ringWidth)
         + "' d='M" + pointAt (from) + " A" + juce::String (ringRadius) + "," + juce::String (ringRadius)
         + " 0 0 1 " + pointAt (to) + "'/>";
}
} // namespace

GoogleSignInButton::GoogleSignInButton()
    : Button ("Sign in with Google")
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);

    if (const auto xml = juce::XmlDocument::parse (gMarkSvg()))
        logo = juce::Drawable::createFromSVG (*xml);
}

juce::String GoogleSignInButton::gMarkSvg()
{
    const auto barTop = centre - ringWidth / 2.0f;

    return "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 48 48' width='48' height='48'>"
         + arc ("#4285F4", 0.0f, 45.0f)      // blue, lower right
         + arc ("#34A853", 45.0f, 150.0f)    // green, bottom
         + arc ("#FBBC05", 150.0f, 210.0f)   // yellow, left
         + arc ("#EA4335", 210.0f, 318.0f)   // red, top
         + "<rect fill='#4285F4' x='" + juce::String (centre) + "' y='" + juce::String (barTop) + "' width='"
         + juce::String (ringRadius + ringWidth / 2.0f) + "' height='" + juce::String (ringWidth) + "'/></svg>";
}

void GoogleSignInButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto alpha = ! isEnabled() ? 0.45f : (down || highlighted ? 1.0f : 0.7f);

    g.setColour (juce::Colours::white.withAlpha (alpha));
    g.fillRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 11.0f);

    const auto font = ond::font (15.0f);
    const auto logoSize = juce::jmin (18.0f, h - 18.0f);
    const auto textWidth = font.getStringWidthFloat (getButtonText());
    const auto x0 = w / 2.0f - (logoSize + 10.0f + textWidth) / 2.0f;

    if (logo != nullptr)
        logo->drawWithin (g, { x0, (h - logoSize) / 2.0f, logoSize, logoSize }, juce::RectanglePlacement::centred, alpha);

    g.setFont (font);
    g.setColour (juce::Colour (0xFF3C4043).withAlpha (alpha));
    g.drawText (getButtonText(), juce::Rectangle<float> (x0 + logoSize + 10.0f, 0.0f, textWidth + 2.0f, h),
                juce::Justification::centredLeft, false);
}
