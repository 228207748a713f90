// The processor's side of the account session: sign-in, sign-out, heartbeat and the
// published account state.

#include "plugin/PluginProcessor.h"

#include "account/JsonObject.h"
#include "account/MachineId.h"
#include "account/SecretStore.h"

namespace
{
/** Ticks of the 3000 ms timer between two heartbeats (one a minute). */
constexpr int kTicksPerHeartbeat = 20;
} // namespace

// Runs call later on the message thread, unless the alive flag was cleared before it got there.
// The lambda keeps its own shared_ptr to the flag, so the check stays valid after the processor is
// gone.
void OndalureAudioProcessor::postAsync (std::function<void()> call)
{
    juce::MessageManager::callAsync ([flag = alive, call = std::move (call)]
    {
        if (flag->load())
            call();
    });
}

void OndalureAudioProcessor::setSessionToken (const juce::String& token)
{
    // juce::CriticalSection is re-entrant, so callers that already hold authLock may call this.
    // hasSession follows the token, and heartbeatTick stops once it is empty.
    const juce::ScopedLock sl (authLock);
    authClient.sessionToken = token;
    hasSession = token.isNotEmpty();
}

void OndalureAudioProcessor::restoreSession()
{
    // The stored token is read on a pool thread. It is applied only if the processor is still
    // alive and no sign-in has set a token meanwhile.
    pool.addJob ([this, flag = alive]
    {
        const auto token = ond::SecretStore (appProperties.getUserSettings(), true).loadSession();

        if (! flag->load())
            return;

        const juce::ScopedLock sl (authLock);

        // A sign-in that finished first wins over the stored session.
        if (authClient.sessionToken.isEmpty())
            setSessionToken (token);
    });
}

void OndalureAudioProcessor::login (const juce::String& email, const juce::String& password, AuthCallback done)
{
    pool.addJob ([this, flag = alive, email, password, done = std::move (done)]
    {
        ond::AuthClient::State state;
        juce::String error, token;
        bool success = false;

        {
            // The lock spans the request and the token change, so no other request on authClient
            // runs in between.
            const juce::ScopedLock sl (authLock);
            const auto body = ond::jsonObject ({ { "email", email },
                                                 { "password", password },
                                                 { "machine_id", ond::machineId() },
                                                 { "plugin_version", ond::AuthClient::pluginVersion } });
            int status = 0;
            juce::var answer;

            if (! authClient.postJson ("/api/auth/login", body, status, answer))
            {
                error = "Cannot reach server";
            }
            else if (ond::AuthClient::isOk (status, answer))
            {
                token = answer.getProperty ("session_token", "").toString();
                setSessionToken (token);
                // The state is marked valid before parseState fills in the rest from the answer.
                // Success still needs a non-empty session_token.
                state.valid = true;
                ond::AuthClient::parseState (answer, state);
                success = token.isNotEmpty();
            }
            else
            {
                error = ond::AuthClient::errorText (answer, "Login failed");
            }
        }

        if (! flag->load())
            return;

        if (success)
        {
            adoptSession (token, state);
        }
        else
        {
            // A failed sign-in publishes the signed-out state, but leaves any token already held
            // in authClient as it was.
            publishAuth (false, nullptr);
        }

        // The callback runs on the message thread after the account state was published, and is
        // dropped if the processor is gone by then.
        postAsync ([done, success, error] { if (done) done (success, error); });
    });
}

void OndalureAudioProcessor::loginWithSession (const juce::String& token, AuthCallback done)
{
    pool.addJob ([this, flag = alive, token, done = std::move (done)]
    {
        ond::AuthClient::State state;
        juce::String error;
        bool success = false;

        {
            const juce::ScopedLock sl (authLock);
            setSessionToken (token);
            success = authClient.heartbeat (state, error);
            // hasSession is read back from the token after the heartbeat rather than assumed from
            // `token`.
            hasSession = authClient.sessionToken.isNotEmpty();
        }

        if (! flag->load())
            return;

        if (success)
        {
            adoptSession (token, state);
        }
        else
        {
            // The stored session, if any, is left as it was.
            setSessionToken ({});
            publishAuth (false, nullptr);
        }

        postAsync ([done, success, error] { if (done) done (success, error); });
    });
}

void OndalureAudioProcessor::adoptSession (const juce::String& token, const ond::AuthClient::State& state)
{
    // Persists the token, marks the login as confirmed by the service, then publishes the state
    // taken from its answer; this runs on the pool thread that got the answer.
    ond::SecretStore (appProperties.getUserSettings(), true).storeSession (token);
    authConfirmed = true;
    publishAuth (true, &state);
}

void OndalureAudioProcessor::logout()
{
    pool.addJob ([this, flag = alive]
    {
        {
            const juce::ScopedLock sl (authLock);

            if (authClient.sessionToken.isNotEmpty())
            {
                int status = 0;
                juce::var answer;
                // The logout answer is not checked. The token is cleared just below whatever the
                // service replied.
                authClient.postJson ("/api/auth/logout", ond::jsonObject ({ { "session_token", authClient.sessionToken } }),
                                     status, answer);
            }

            setSessionToken ({});
        }

        // Forgotten even when the window and processor are closing: the user asked for it.
        ond::SecretStore (appProperties.getUserSettings(), true).removeSession();

        if (flag->load())
            publishAuth (false, nullptr);
    });
}

void OndalureAudioProcessor::doHeartbeat()
{
    pool.addJob ([this, flag = alive]
    {
        ond::AuthClient::State state;
        juce::String error;
        bool success = false;
        // sessionKept separates a failure that left the token in place (no answer, or a passing
        // fault) from one that emptied it (the session has ended).
        bool sessionKept = false;

        {
            const juce::ScopedLock sl (authLock);
            success = authClient.heartbeat (state, error);
            sessionKept = authClient.sessionToken.isNotEmpty();
            hasSession = sessionKept;
        }

        if (! flag->load())
            return;

        if (success)
        {
            authConfirmed = true;
            publishAuth (true, &state);
        }
        else if (sessionKept)
        {
            // Unreachable or a passing fault: keep showing the last known account.
            authConfirmed = false;
        }
        else
        {
            // The outcome is known: the session is over, so the account is shown signed out and
            // the stored token is forgotten.
            authConfirmed = true;
            publishAuth (false, nullptr);
            ond::SecretStore (appProperties.getUserSettings(), true).removeSession();
        }
    });
}

void OndalureAudioProcessor::publishAuth (bool isLoggedIn, const ond::AuthClient::State* state)
{
    {
        const juce::ScopedLock sl (infoLock);

        // Signing in without a state keeps the previous account fields and only sets loggedIn;
        // signing out resets every field.
        if (isLoggedIn && state != nullptr)
            authInfo = AuthInfo::fromState (*state);
        else if (isLoggedIn)
            authInfo.loggedIn = true;
        else
            authInfo = AuthInfo();
    }

    loggedIn = isLoggedIn;

    // onAuthChanged runs on the message thread, and only while the processor is alive; listeners
    // read the new state through getAuthInfo.
    postAsync ([this]
    {
        if (onAuthChanged)
            onAuthChanged();
    });
}

OndalureAudioProcessor::AuthInfo OndalureAudioProcessor::getAuthInfo() const
{
    const juce::ScopedLock sl (infoLock);
    // Returns a copy taken under infoLock, so a caller on any thread gets one consistent set of
    // fields.
    return authInfo;
}

void OndalureAudioProcessor::heartbeatTick()
{
    if (! hasSession)
        return;

    // The counter advances only on ticks with a session. With 20 ticks of 3000 ms, heartbeats come
    // 60 s apart: counter values 0, 20 and 40 trigger one, and the values in between do not.
    if (timerTicks++ % kTicksPerHeartbeat == 0)
        doHeartbeat();
}
