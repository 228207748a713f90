#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The about panel: the application logo and the version. The editor gives it the embedded
    logo and wires `onClose`; its card is drawn by the account UI that shows it.
*/
class AboutOverlay : public juce::Component
{
public:
    juce::Image logo;
    juce::String versionText;
    std::function<void()> onClose;
};
