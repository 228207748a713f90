#pragma once

#include "core/BackgroundWork.h"

#include "editor/GoogleSignInButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

/** The sign-in card that covers the whole window while no account is signed in: e-mail
    and password, Google, registration, and a small network globe that opens the website.
    It knows nothing of the account: the editor sets the callbacks. Message thread only.
*/
class LoginOverlay : public juce::Component,
                     private juce::Timer
{
public:
    LoginOverlay();

    /** Validates the two fields and passes them to onSubmit; ignored while a sign-in runs. */
    void submit();

    /** Marks a sign-in as running or finished: the buttons are disabled while it runs and
        the Sign In button reads "Signing in...".
    */
    void setBusy (bool busy);

    /** Shows `message` on the message line in `colour`. */
    void showMessage (const juce::String& message, juce::Colour colour);

    /** Checks in the background whether the website answers and shows the result on the
        globe. Does nothing while a probe runs or while the overlay is hidden.
    */
    void probeNetwork (const juce::String& websiteUrl);

    /** Where the probe runs: the processor's job runner (set by the window). */
    ond::BackgroundRunner runInBackground;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    static inline const juce::Colour errorColour { 0xFFFF6B6B };
    static inline const juce::Colour progressColour = juce::Colours::white.withAlpha (0.7f);

    juce::Label titleLabel, subtitleLabel, messageLabel;
    juce::TextEditor emailEditor, passwordEditor;
    juce::TextButton signInButton { "Sign In" }, signUpButton { "Sign Up" };
    GoogleSignInButton googleButton;

    std::function<void (const juce::String& email, const juce::String& password)> onSubmit;
    std::function<void()> onGoogle, onSignUp, onGlobeClick;

    bool loginBusy = false;
    bool googleLoginActive = false;
    std::shared_ptr<std::atomic<bool>> googleLoginCancel;

    bool netReachable = true;
    bool probing = false;
    juce::Rectangle<float> globeBounds;
    float angle = 0.0f, pulse = 1.0f;

private:
    void timerCallback() override;
    void probeFinished (bool reachable);
    juce::Point<int> cardOrigin() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoginOverlay)
};
