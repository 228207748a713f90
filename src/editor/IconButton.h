#pragma once

#include "core/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A button that draws a vector icon (and optionally a label to its right), with an optional
    pill or circle background and a red halo for the record flash. The editor sets the fields
    directly and repaints. Message thread only.
*/
class IconButton : public juce::Button
{
public:
    enum Icon
    {
        play = 0,
        pause,
        stop,
        record,
        toStart,
        back,
        forward,
        clear,
        more,
        prev,
        next
    };

    IconButton (Icon icon, const juce::String& label);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    /** Draws `icon` of size `s` pixels centred in `area` in `colour`; any other value draws nothing. */
    static void drawIcon (juce::Graphics&, int icon, juce::Rectangle<float> area, juce::Colour colour, float s);

    int icon;
    juce::String label;
    bool pill = false;
    bool circle = false;
    float glow = 0.0f;       ///< 0...1, strength of the red halo behind the icon
    float iconScale = 0.62f; ///< icon size as a fraction of the button height
    bool roundLeft = false;
    bool roundRight = false;
    float cornerRadius = 0.0f;
    juce::Colour colour { ond::text };

private:
    void paintBackground (juce::Graphics&, float w, float h, bool highlighted, bool down) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};
