#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The "Sign in with Google" button of the sign-in overlay: a white pill with the
    four-colour G mark beside the text. Message thread only.
*/
class GoogleSignInButton : public juce::Button
{
public:
    GoogleSignInButton();

    /** The SVG text of the G mark on a 48 x 48 view box. */
    static juce::String gMarkSvg();

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    std::unique_ptr<juce::Drawable> logo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GoogleSignInButton)
};
