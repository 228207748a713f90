/*
 * Gives the plug-in its look on top of LookAndFeel_V4. The constructor maps the colour ids of text
 * buttons, combo boxes, pop-up menus, text editors, labels and toggle buttons to palette colours.
 * The draw overrides paint translucent rounded backgrounds with a 1 px light outline and set the
 * fonts. Pop-up menus get a rounded panel, and resizable frames are drawn as nothing.
 */
#include "LNF.h"

#include "core/Palette.h"

namespace ond
{
namespace
{
// Insets by half a pixel so a 1 px outline stays inside the bounds. The width and height are
// clamped at 0 for tiny components.
juce::Rectangle<float> inset (float w, float h)
{
    return { 0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f) };
}
} // namespace

LNF::LNF()
{
    setColour (juce::TextButton::buttonColourId, white (0x29));
    setColour (juce::TextButton::textColourOffId, text);
    setColour (juce::TextButton::textColourOnId, text);
    setColour (juce::ComboBox::backgroundColourId, white (0x24));
    setColour (juce::ComboBox::textColourId, text);
    setColour (juce::ComboBox::outlineColourId, white (0x33));
    setColour (juce::ComboBox::arrowColourId, text);
    setColour (juce::PopupMenu::backgroundColourId, panel);
    setColour (juce::PopupMenu::textColourId, text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, white (0x47));
    setColour (juce::TextEditor::backgroundColourId, white (0x1a));
    setColour (juce::TextEditor::textColourId, text);
    setColour (juce::TextEditor::outlineColourId, white (0x2e));
    setColour (juce::TextEditor::focusedOutlineColourId, accent);
    setColour (juce::Label::textColourId, text);
    setColour (juce::ToggleButton::textColourId, text);
    setColour (juce::ToggleButton::tickColourId, accent);
}

void LNF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& colour,
                                bool highlighted, bool down)
{
    // Press brightens the given colour more than hover does. The given colour is buttonColourId
    // unless a button sets its own.
    const auto fill = down ? colour.brighter (0.28f) : highlighted ? colour.brighter (0.16f) : colour;
    const auto area = inset ((float) button.getWidth(), (float) button.getHeight());

    g.setColour (fill);
    g.fillRoundedRectangle (area, 11.0f);
    g.setColour (white (highlighted || down ? 0x66 : 0x38));
    g.drawRoundedRectangle (area, 11.0f, 1.0f);
}

juce::Font LNF::getTextButtonFont (juce::TextButton&, int)
{
    return font (13.5f, 0);
}

void LNF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    // The tick box is 20.93 px square at x 2, so the label starting at x 30 clears it with a small
    // gap.
    constexpr float box = 20.93f;
    const auto h = (float) button.getHeight();
    const auto enabled = button.isEnabled(); // JUCE's isEnabled includes the parents

    drawTickBox (g, button, 2.0f, (h - box) / 2.0f, box, box, button.getToggleState(), enabled, highlighted, down);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (font (14.0f, 0));

    // Only the label is dimmed here; the tick box receives the enabled flag and dims itself.
    if (! enabled)
        g.setOpacity (0.5f);

    // The text is fitted on one line, with its width clamped at 0 for narrow buttons.
    g.drawFittedText (button.getButtonText(), 30, 0, juce::jmax (button.getWidth() - 32, 0), button.getHeight(),
                      juce::Justification::centredLeft, 1);
}

void LNF::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto area = inset ((float) width, (float) height);

    // Clears first so the corners outside the rounded panel stay transparent.
    g.fillAll (juce::Colours::transparentBlack);

    // Opaque, so the header behind an open menu does not show through its items.
    const auto colour = isColourSpecified (juce::PopupMenu::backgroundColourId)
                            ? findColour (juce::PopupMenu::backgroundColourId)
                            : juce::Colours::black;
    // The menu colour is laid over bgTop. Black is used when no menu colour is set.
    g.setColour (bgTop.overlaidWith (colour));
    g.fillRoundedRectangle (area, 10.0f);
    g.setColour (white (0x2e));
    g.drawRoundedRectangle (area, 10.0f, 1.0f);
}

juce::Font LNF::getPopupMenuFont()
{
    return font (14.0f, 0);
}

int LNF::getPopupMenuBorderSize()
{
    // Leaves 6 px between the rounded panel's edge and the items.
    return 6;
}

juce::Font LNF::getComboBoxFont (juce::ComboBox&)
{
    return font (13.5f, 0);
}

// Left empty, so no frame is drawn around a resizable window.
void LNF::drawResizableFrame (juce::Graphics&, int, int, const juce::BorderSize<int>&)
{
}
} // namespace ond
