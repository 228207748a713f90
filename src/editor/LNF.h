#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ond
{
/** The plug-in's look: translucent white controls with rounded corners, light text and the
    cyan accent. The editor installs it on itself, so every child and pop-up menu inherits it.
*/
class LNF : public juce::LookAndFeel_V4
{
public:
    LNF();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    int getPopupMenuBorderSize() override;

    juce::Font getComboBoxFont (juce::ComboBox&) override;

    void drawResizableFrame (juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;
};
} // namespace ond
