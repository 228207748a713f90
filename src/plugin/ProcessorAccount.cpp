// The processor's account names, kept for the window and the jobs: each forwards to the
// session, the job authoriser or the remote configuration the processor owns.

#include "plugin/PluginProcessor.h"

// Passes the credentials on unchanged; the callback is moved into the account's call, so no copy
// of it stays here.
void OndalureAudioProcessor::login (const juce::String& email, const juce::String& password, AuthCallback done)
{
    account.login (email, password, std::move (done));
}

// Signs in with a stored session token instead of a password; the callback is moved on as in
// login.
void OndalureAudioProcessor::loginWithSession (const juce::String& token, AuthCallback done)
{
    account.loginWithSession (token, std::move (done));
}

// These three forward straight to the account object and add no checks of their own.
void OndalureAudioProcessor::logout() { account.logout(); }
void OndalureAudioProcessor::doHeartbeat() { account.doHeartbeat(); }
void OndalureAudioProcessor::heartbeatTick() { account.heartbeatTick(); }

void OndalureAudioProcessor::refreshAccount()
{
    // Without a session this does nothing; with one it sends a heartbeat through doHeartbeat.
    if (hasSession)
        doHeartbeat();
}

void OndalureAudioProcessor::publishAuth (bool isLoggedIn, const ond::AuthClient::State* state)
{
    // The state pointer is handed on exactly as given, null included.
    account.publishAuth (isLoggedIn, state);
}

OndalureAudioProcessor::AuthInfo OndalureAudioProcessor::getAuthInfo() const { return account.getAuthInfo(); }

ond::AuthClient::Authorized OndalureAudioProcessor::authorizeJobRetry (const juce::String& kind)
{
    // The authoriser's verdict for retrying a job of this kind is returned unchanged.
    return jobs.authorizeJobRetry (kind);
}

void OndalureAudioProcessor::cancelJob (const juce::String& jobToken) { jobs.cancelJob (jobToken); }
// Only stores the flag in authConfirmed; nothing is fetched or sent here.
void OndalureAudioProcessor::setServiceReachable (bool reachable) { authConfirmed = reachable; }
// Dereferences the job authoriser's clock pointer, so that pointer must be set before this is
// called.
ond::Clock& OndalureAudioProcessor::jobClock() { return *jobs.clock; }

// Uses the processor's stored config page; the overload below fetches from any page given.
void OndalureAudioProcessor::fetchRemoteConfig() { remoteConfig.fetch (configPage); }
void OndalureAudioProcessor::fetchRemoteConfig (const juce::URL& page) { remoteConfig.fetch (page); }
juce::String OndalureAudioProcessor::getWebsiteUrl() const { return remoteConfig.websiteUrl(); }
