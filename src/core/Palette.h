#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ond
{
/** The plug-in's palette, shared by the editor and the waveform views. */
inline const juce::Colour bgTop { 0xFF2C6175 };
inline const juce::Colour bgMid { 0xFF4F7D90 };
inline const juce::Colour bgBot { 0xFF7392A0 };
inline const juce::Colour text { 0xFFF4F9FB };
inline const juce::Colour textDim { 0xFFCDDDE4 };
inline const juce::Colour accent { 0xFF7FDCEF };
inline const juce::Colour accentDk { 0xFF08222B };

/** Panel colour of pop-up menus, dialogs and overlays. */
inline const juce::Colour panel { 0xE62F5666 };

/** The record halo's red; its alpha is set by the caller. */
inline const juce::Colour recordHalo { 0xFFE04848 };

/** White with the given alpha byte, the translucent tone of cards and controls. */
inline juce::Colour white (juce::uint8 alpha) { return juce::Colours::white.withAlpha (alpha); }

/** The font of nominal size `size`: 1.3 x size high, the default sans-serif, `style` 0 plain or 1 bold. */
juce::Font font (float size, int style = 0);

/** Paints a translucent card: white gradient fill, hairline outline and a highlight under the top edge. */
void fillCard (juce::Graphics& g, juce::Rectangle<int> area, float cornerRadius);
} // namespace ond
