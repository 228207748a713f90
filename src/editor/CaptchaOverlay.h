#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The panel that shows the generation service's captcha page inside the window. The editor
    places it and wires its cancel button; the page itself is loaded by the captcha workflow.
*/
class CaptchaOverlay : public juce::Component
{
public:
    /** Drops the shown page. Message thread only. */
    void clearPage() {}

    std::function<void()> onCancel;
};
