#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The sign-in panel that covers the window while no account is signed in. The editor places
    it over everything and wires its callbacks; the form itself is built by the sign-in UI.
*/
class LoginOverlay : public juce::Component
{
public:
    std::function<void (const juce::String& email, const juce::String& password)> onSubmit;
    std::function<void()> onGoogle;
    std::function<void()> onRegister;
    std::function<void()> onWebsite;
};
