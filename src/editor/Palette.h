#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ond
{
/** The plug-in's palette, shared by the editor, the processor and the waveform views. */
inline const juce::Colour bgTop { 0xFF2C6175 };
inline const juce::Colour bgMid { 0xFF4F7D90 };
inline const juce::Colour bgBot { 0xFF7392A0 };
inline const juce::Colour text { 0xFFF4F9FB };
inline const juce::Colour textDim { 0xFFCDDDE4 };
inline const juce::Colour accent { 0xFF7FDCEF };
inline const juce::Colour accentDk { 0xFF08222B };

/** The font of nominal size `size`: 1.3 x size high, the default sans-serif, `style` 0 plain or 1 bold. */
juce::Font font (float size, int style = 0);
} // namespace ond
