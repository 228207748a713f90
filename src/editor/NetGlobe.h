#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The red pulsing globe in the header, shown while the account service cannot confirm the
    session. Animates on its own 50 ms timer while running. Message thread only.
*/
class NetGlobe : public juce::Component,
                 private juce::Timer
{
public:
    NetGlobe();

    /** Shows the globe and starts its animation, or hides and stops it. */
    void setRunning (bool shouldRun);

    void paint (juce::Graphics&) override;

    float angle = 0.0f;
    float pulse = 0.5f;

private:
    void timerCallback() override;
};
