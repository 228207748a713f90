#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The header's reconnecting indicator: a globe pulsing in red while a session is held
    but the account service cannot be reached. Message thread only.
*/
class NetGlobe : public juce::Component,
                 private juce::Timer
{
public:
    NetGlobe();

    /** Shows the globe and starts its 50 ms animation, or hides and stops it. */
    void setRunning (bool shouldRun);

    /** Draws the globe (circle, equator, meridian ellipse, two parallels) into `area`. */
    static void drawGlobe (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour);

    /** The red of an unreachable service at the given pulse (0...1). */
    static juce::Colour pulseColour (float pulse);

    void paint (juce::Graphics&) override;

    float angle = 0.0f, pulse = 1.0f;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NetGlobe)
};
