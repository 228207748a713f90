/*
 * Runs both sign-in paths and reports their results on the login overlay. A password sign-in goes
 * straight to the processor. A Google sign-in runs the browser wait as an account job; the job
 * returns a completion that finishGoogleSignIn runs. The overlay's googleLoginActive flag blocks a
 * second start, and its shared cancel flag lets cancel() stop the wait. Every callback reaches the
 * overlay through a SafePointer and does nothing once it is gone.
 */
#include "editor/SignInFlow.h"

#include "core/CaughtJob.h"
#include "plugin/PluginProcessor.h"

SignInFlow::SignInFlow (OndalureAudioProcessor& p, LoginOverlay& o)
    : processor (p), overlay (o)
{
}

void SignInFlow::signInWithPassword (const juce::String& email, const juce::String& password)
{
    overlay.setBusy (true);
    overlay.showMessage ("Signing in...", LoginOverlay::progressColour);

    // On success the overlay is only un-busied; hiding it is left to the account update. An empty
    // error text falls back to "Login failed".
    auto done = [safe = juce::Component::SafePointer<LoginOverlay> (&overlay)] (bool ok, const juce::String& error)
    {
        auto* o = safe.getComponent();

        if (o == nullptr)
            return;

        o->setBusy (false);

        if (! ok)
            o->showMessage (error.isNotEmpty() ? error : "Login failed", LoginOverlay::errorColour);
    };

    processor.login (email, password, std::move (done));
}

void SignInFlow::startGoogleSignIn()
{
    // Refuses a second browser sign-in while one is waiting.
    if (overlay.googleLoginActive)
        return;

    if (! processor.serviceConfirmed())
    {
        overlay.showMessage (juce::CharPointer_UTF8 ("Offline \xe2\x80\x94 connect to the internet first"),
                             LoginOverlay::errorColour);
        return;
    }

    overlay.googleLoginActive = true;
    overlay.setBusy (true);
    overlay.showMessage ("Opening browser for Google sign-in...", LoginOverlay::progressColour);

    // The flag is shared between the overlay, the job and its completion, so cancel() can reach a
    // job already running.
    auto cancelFlag = std::make_shared<std::atomic<bool>> (false);
    overlay.googleLoginCancel = cancelFlag;

    processor.engine().runAccountJob ([url = processor.getWebsiteUrl(), cancelFlag, timing = googleTiming,
                                      safe = juce::Component::SafePointer<LoginOverlay> (&overlay), p = &processor] (const ond::JobGuard&) mutable
        -> std::function<void()>
    {
        std::optional<ond::BrowserSignIn::Outcome> outcome;

        // runCaught turns an exception from the browser wait into text, which becomes a failed
        // outcome carrying that reason.
        if (const auto failure = ond::runCaught ([&] { outcome = ond::BrowserSignIn::run (url, cancelFlag, timing); });
            failure.isNotEmpty())
            outcome = ond::BrowserSignIn::Outcome { false, {}, "Google sign-in failed (" + failure + ")" };

        if (! outcome.has_value())
            return {};

        // The outcome is copied into the completion; the overlay and processor are reached only
        // through the captured pointers.
        return [safe = std::move (safe), p, cancelFlag, outcome = *outcome]
        {
            finishGoogleSignIn (safe, *p, *cancelFlag, outcome);
        };
    });
}

void SignInFlow::finishGoogleSignIn (juce::Component::SafePointer<LoginOverlay> safe, OndalureAudioProcessor& processor,
                                     const std::atomic<bool>& cancelled, const ond::BrowserSignIn::Outcome& outcome)
{
    // The processor outlives the window, and the overlay dies with it: a live overlay
    // means a live processor.
    auto* o = safe.getComponent();

    if (o == nullptr)
        return;

    // A cancelled wait only clears the active flag: no message, and the overlay stays busy as the
    // window closes.
    if (cancelled.load())
    {
        o->googleLoginActive = false;
        return;
    }

    if (! outcome.ok)
    {
        o->googleLoginActive = false;
        o->setBusy (false);
        o->showMessage (outcome.error, LoginOverlay::errorColour);
        return;
    }

    // On success the overlay stays busy and active until the session login answers, so the Google
    // button stays blocked meanwhile.
    o->showMessage ("Signing in...", LoginOverlay::progressColour);

    processor.loginWithSession (outcome.session, [safe] (bool ok, const juce::String& error)
    {
        auto* overlay = safe.getComponent();

        if (overlay == nullptr)
            return;

        overlay->googleLoginActive = false;
        overlay->setBusy (false);

        if (! ok)
            overlay->showMessage (error.isNotEmpty() ? error : "Google sign-in failed", LoginOverlay::errorColour);
    });
}

void SignInFlow::cancel()
{
    if (overlay.googleLoginCancel != nullptr)
        overlay.googleLoginCancel->store (true);
}
