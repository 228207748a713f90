#pragma once

#include "editor/BrowserSignIn.h"
#include "editor/LoginOverlay.h"

class OndalureAudioProcessor;

/** Signs the processor in from the sign-in overlay: with e-mail and password, or through
    the system browser (a loopback listener on its own thread receives the session).
    Results are shown on the overlay; a successful sign-in hides it through the account
    update. Completions check that the overlay still exists, so closing the window
    silently abandons a running sign-in. Message thread only.
*/
class SignInFlow
{
public:
    SignInFlow (OndalureAudioProcessor&, LoginOverlay&);

    /** Starts a password sign-in with fields already checked by the overlay. */
    void signInWithPassword (const juce::String& email, const juce::String& password);

    /** The Google button: refuses while offline, else opens the browser and waits for it. */
    void startGoogleSignIn();

    /** Stops a waiting browser sign-in without any message (the window is closing). */
    void cancel();

    /** How long the browser sign-in waits; tests shorten it. */
    ond::BrowserSignIn::Timing googleTiming;

private:
    static void finishGoogleSignIn (juce::Component::SafePointer<LoginOverlay>, OndalureAudioProcessor&,
                                    const std::atomic<bool>& cancelled, const ond::BrowserSignIn::Outcome&);

    OndalureAudioProcessor& processor;
    LoginOverlay& overlay;
};
