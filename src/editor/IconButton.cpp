/*
 * Paints icon buttons in layers. A red halo is drawn first, then a background chosen by the style
 * flags, then the icon and an optional label centred together as one group. All icon geometry
 * scales with `s`, the icon size in pixels. The static drawIcon lets other code draw the same
 * icons without a button. The small helpers build the triangle, chevron and bin shapes that
 * drawIcon uses.
 */
#include "IconButton.h"

namespace
{
void fillTriangle (juce::Graphics& g, float x1, float y1, float x2, float y2, float x3, float y3)
{
    juce::Path p;
    p.addTriangle (x1, y1, x2, y2, x3, y3);
    g.fillPath (p);
}

// `dir` of -1 points the chevron left and +1 points it right. The tip sits at cx + dir·0.11s and
// the arms end 0.17s above and below.
void strokeChevron (juce::Graphics& g, float cx, float cy, float s, float dir)
{
    juce::Path p;
    p.startNewSubPath (cx - dir * 0.11f * s, cy - 0.17f * s);
    p.lineTo (cx + dir * 0.11f * s, cy);
    p.lineTo (cx - dir * 0.11f * s, cy + 0.17f * s);
    g.strokePath (p, juce::PathStrokeType (0.11f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Draws, top to bottom, a filled lid bar, a handle outline above it, the body outline and three
// slats. The corner radii are fixed in pixels while the other sizes scale with `s`.
void drawBin (juce::Graphics& g, float cx, float cy, float s)
{
    g.fillRoundedRectangle (cx - 0.24f * s, cy - 0.1932f * s, 0.48f * s, 0.07f * s, 1.5f);
    g.drawRoundedRectangle (cx - 0.072f * s, cy - 0.2484f * s, 0.144f * s, 0.1f * s, 1.5f, 0.048f * s);
    g.drawRoundedRectangle (cx - 0.17f * s, cy - 0.1264f * s, 0.34f * s, 0.308f * s, 2.0f, 0.06f * s);

    for (auto dx : { -0.096f, 0.0f, 0.096f })
        g.drawLine (cx + dx * s, cy - 0.0764f * s, cx + dx * s, cy + 0.1516f * s, 0.048f * s);
}
} // namespace

IconButton::IconButton (Icon i, const juce::String& labelText)
    : juce::Button (labelText), icon (i), label (labelText)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void IconButton::paintBackground (juce::Graphics& g, float w, float h, bool highlighted, bool down) const
{
    // Pressed is the strongest, hover the middle and rest the weakest, for both the fill and the
    // outline.
    const juce::uint8 fillAlpha = down ? 0x4c : highlighted ? 0x3d : 0x29;
    const juce::uint8 lineAlpha = down || highlighted ? 0x66 : 0x38;

    if (circle)
    {
        // The diameter is the smaller side minus 3, never below 0; a 40 × 32 button gives 29. The
        // outline ring is 1 px smaller, so its stroke stays over the fill.
        const auto d = juce::jmin (juce::jmax (w - 3.0f, 0.0f), juce::jmax (h - 3.0f, 0.0f));
        const auto line = juce::jmax (d - 1.0f, 0.0f);
        g.setColour (ond::white (fillAlpha));
        g.fillEllipse (w / 2 - d / 2, h / 2 - d / 2, d, d);
        g.setColour (ond::white (lineAlpha));
        g.drawEllipse (w / 2 - line / 2, h / 2 - line / 2, line, line, 1.0f);
    }
    else if (pill)
    {
        // The half-pixel inset keeps the 1 px outline on pixel centres and inside the bounds.
        const juce::Rectangle<float> r (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f));
        g.setColour (ond::white (fillAlpha));
        g.fillRoundedRectangle (r, 11.0f);
        g.setColour (ond::white (lineAlpha));
        g.drawRoundedRectangle (r, 11.0f, 1.0f);
    }
    else if (highlighted || down)
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) (down ? 0x4c : 0x33)));

        if (roundLeft || roundRight)
        {
            juce::Path p;
            // The flags are top-left, top-right, bottom-left and bottom-right, so roundLeft rounds
            // both left corners and roundRight both right corners.
            p.addRoundedRectangle (0.0f, 0.0f, w, h, cornerRadius, cornerRadius,
                                   roundLeft, roundRight, roundLeft, roundRight);
            g.fillPath (p);
        }
        else
        {
            g.fillRect (0.0f, 0.0f, w, h);
        }
    }
}

void IconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    // The halo is skipped when the glow is effectively zero. Its diameter is 0.76 of the smaller
    // side, offset by 0.12 of it so that it stays centred. A glow of 1 gives alpha 0.6, which is
    // 153 of 255.
    if (glow > 0.001f)
    {
        const auto m = juce::jmin (w, h);
        const auto d = juce::jmax (m - 0.24f * m, 0.0f);
        const auto alpha = juce::jlimit (0.0f, 1.0f, glow * 0.6f);
        g.setColour (ond::recordHalo.withAlpha ((juce::uint8) juce::roundToInt (alpha * 255.0f)));
        g.fillEllipse (w / 2 - m / 2 + 0.12f * m, h / 2 - m / 2 + 0.12f * m, d, d);
    }

    paintBackground (g, w, h, highlighted, down);

    const auto enabled = isEnabled();
    // Disabled icons are drawn at alpha 0x66. Pressed icons are brightened by 0.2 and hovered
    // icons by 0.1.
    const auto iconColour = ! enabled ? colour.withAlpha ((juce::uint8) 0x66)
                            : down    ? colour.brighter (0.2f)
                            : highlighted ? colour.brighter (0.1f)
                                          : colour;

    // With no label, the icon is centred in the whole button.
    if (label.isEmpty())
    {
        drawIcon (g, icon, { 0.0f, 0.0f, w, h }, iconColour, h * iconScale);
        return;
    }

    const auto s = h * iconScale;
    const auto f = ond::font (13.5f, 0);
    const auto tw = f.getStringWidthFloat (label);
    // Icon, a 6 px gap and the text are centred as one group. For w 120, h 30 and a text width of
    // 50, s is 18.6, the group is 74.6 wide and the icon starts at x 22.7.
    const juce::Rectangle<float> iconArea (w / 2 - (s + 6.0f + tw) / 2, h / 2 - s / 2, s, s);
    drawIcon (g, icon, iconArea, iconColour, s);

    g.setFont (f);
    g.setColour (enabled ? ond::text : ond::text.withAlpha ((juce::uint8) 0x66));
    // The text box is 2 px wider than the measured width, so rounding does not trigger the
    // ellipsis that the final argument allows.
    g.drawText (label, juce::Rectangle<float> (iconArea.getX() + s + 6.0f, 0.0f, tw + 2.0f, h),
                juce::Justification::centredLeft, true);
}

void IconButton::drawIcon (juce::Graphics& g, int icon, juce::Rectangle<float> area, juce::Colour colour, float s)
{
    g.setColour (colour);
    const auto cx = area.getCentreX(), cy = area.getCentreY();
    // `a` sets the horizontal extents of the triangles; their heights use `s` directly.
    const auto a = 0.34f * s;

    switch (icon)
    {
        case play:
            // The play triangle's base is at -0.45a and its tip at +0.6a from the centre.
            fillTriangle (g, cx - 0.45f * a, cy - 0.21f * s, cx - 0.45f * a, cy + 0.21f * s, cx + 0.6f * a, cy);
            break;
        case pause:
            g.fillRoundedRectangle (cx - 0.22f * s, cy - 0.2f * s, 0.11f * s, 0.4f * s, 1.5f);
            g.fillRoundedRectangle (cx + 0.11f * s, cy - 0.2f * s, 0.11f * s, 0.4f * s, 1.5f);
            break;
        case stop:
            g.fillRoundedRectangle (cx - 0.18f * s, cy - 0.18f * s, 0.36f * s, 0.36f * s, 2.0f);
            break;
        case record:
            g.fillEllipse (cx - 0.19f * s, cy - 0.19f * s, 0.38f * s, 0.38f * s);
            break;
        case toStart:
            g.fillRoundedRectangle (cx - 0.78f * a, cy - 0.21f * s, 0.09f * s, 0.42f * s, 1.0f);
            // The bar stands on the left and the triangle points left toward it.
            fillTriangle (g, cx + 0.55f * a, cy - 0.21f * s, cx + 0.55f * a, cy + 0.21f * s, cx - 0.35f * a, cy);
            break;
        case back:
            // Two left-pointing triangles with a 0.1a gap between them at the centre; forward
            // mirrors this.
            fillTriangle (g, cx - 0.05f * a, cy - 0.21f * s, cx - 0.05f * a, cy + 0.21f * s, cx - 0.95f * a, cy);
            fillTriangle (g, cx + 0.95f * a, cy - 0.21f * s, cx + 0.95f * a, cy + 0.21f * s, cx + 0.05f * a, cy);
            break;
        case forward:
            fillTriangle (g, cx + 0.05f * a, cy - 0.21f * s, cx + 0.05f * a, cy + 0.21f * s, cx + 0.95f * a, cy);
            fillTriangle (g, cx - 0.95f * a, cy - 0.21f * s, cx - 0.95f * a, cy + 0.21f * s, cx - 0.05f * a, cy);
            break;
        case clear:
            drawBin (g, cx, cy, s);
            break;
        case more:
            for (auto dx : { -0.2f, 0.0f, 0.2f })
                g.fillEllipse (cx + dx * s - 0.065f * s, cy - 0.065f * s, 0.13f * s, 0.13f * s);
            break;
        case prev:
            strokeChevron (g, cx, cy, s, -1.0f);
            break;
        case next:
            strokeChevron (g, cx, cy, s, 1.0f);
            break;
        // Unknown icon values draw nothing, though the colour has already been set on `g`.
        default:
            break;
    }
}
