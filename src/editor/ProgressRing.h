#pragma once

#include "core/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A small progress circle: a grey track, an arc clockwise from twelve o'clock, and a short
    centre text. Ignores the mouse. Message thread only.
*/
class ProgressRing : public juce::Component
{
public:
    ProgressRing();

    void paint (juce::Graphics&) override;

    float progress = 0.0f; ///< 0...1
    juce::Colour colour { ond::accent };
    juce::String label;
};
