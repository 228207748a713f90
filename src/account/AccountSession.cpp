/*
 * Runs account requests (sign-in, restoring a stored session, heartbeat, logout) as jobs on a
 * shared thread pool and reports the results through the message thread. authLock serialises every
 * use of the auth client and its session token. infoLock guards the published AuthInfo, which
 * getAuthInfo can read from any thread. Most jobs check the shared alive flag after their network
 * call and publish nothing once it is false. Callbacks to callers and onChange go through
 * callAsyncWhileAlive. A successful sign-in saves the token in SecretStore, and heartbeatTick,
 * called from a timer, starts heartbeats while a session exists.
 */
#include "AccountSession.h"

#include "account/AsyncCall.h"
#include "account/JsonObject.h"
#include "account/MachineId.h"
#include "account/SecretStore.h"
#include "core/CaughtJob.h"

namespace ond
{
namespace
{
/** Ticks of the 3000 ms timer between two heartbeats (one a minute). */
constexpr int kTicksPerHeartbeat = 20;

/** Tells the sign-in's caller why its job failed. */
std::function<void (const juce::String&)> signInFailed (std::shared_ptr<std::atomic<bool>> alive, AccountSession::Callback done)
{
    // Captures alive and done by value so the failure report can still run after login has
    // returned.
    return [alive = std::move (alive), done = std::move (done)] (const juce::String& why)
    {
        callAsyncWhileAlive (alive, [done, why] { if (done) done (false, "Sign-in failed: " + why); });
    };
}
} // namespace

// Holds references to the pool and the settings, so both must outlive the session.
AccountSession::AccountSession (juce::ThreadPool& workers, juce::ApplicationProperties& userSettings,
                                std::shared_ptr<std::atomic<bool>> aliveFlag, std::function<void()> changed)
    : pool (workers), settings (userSettings), alive (std::move (aliveFlag)), onChange (std::move (changed))
{
    // An owner going away abandons the request under way: its pool waits for every job.
    authClient.stillWanted = [flag = alive] { return flag->load(); };
}

void AccountSession::setSessionToken (const juce::String& token)
{
    // juce::ScopedLock on a CriticalSection is re-entrant, so callers that already hold authLock,
    // such as login, can call this. hasSession is updated together with the token.
    const juce::ScopedLock sl (authLock);
    authClient.sessionToken = token;
    hasSession = token.isNotEmpty();
}

void AccountSession::addJob (std::function<void()> body, std::function<void (const juce::String&)> failed)
{
    // With no failure handler given, errors go to onFailure with the prefix "Account request
    // failed: ". onFailure is copied at this point.
    if (! failed)
        failed = [report = onFailure] (const juce::String& why) { if (report) report ("Account request failed: " + why); };

    addCaughtJob (pool, std::move (body), std::move (failed));
}

void AccountSession::restoreSession()
{
    addJob ([this, flag = alive]
    {
        // The stored token is loaded outside authLock. The lock is taken only for the
        // check-and-set below, so a sign-in that finishes during the load is not overwritten.
        const auto token = SecretStore (settings.getUserSettings(), true).loadSession();

        if (! flag->load())
            return;

        const juce::ScopedLock sl (authLock);

        // A sign-in that finished first wins over the stored session.
        if (authClient.sessionToken.isEmpty())
            setSessionToken (token);
    });
}

void AccountSession::login (const juce::String& email, const juce::String& password, Callback done)
{
    addJob ([this, flag = alive, email, password, done]
    {
        AuthClient::State state;
        juce::String error, token;
        bool success = false;

        {
            const juce::ScopedLock sl (authLock);
            const auto body = jsonObject ({ { "email", email },
                                            { "password", password },
                                            { "machine_id", machineId() },
                                            { "plugin_version", AuthClient::pluginVersion } });
            int status = 0;
            juce::var answer;

            // A false result means no answer arrived; an answer with an error status goes to
            // errorText instead.
            if (! authClient.postJson ("/api/auth/login", body, status, answer))
            {
                error = "Cannot reach server";
            }
            else if (AuthClient::isOk (status, answer))
            {
                token = answer.getProperty ("session_token", "").toString();
                setSessionToken (token);
                state.valid = true;
                AuthClient::parseState (answer, state);
                // Success needs both an OK answer and a non-empty token. An OK answer without a
                // token sets an empty token and ends in the signed-out branch.
                success = token.isNotEmpty();
            }
            else
            {
                error = AuthClient::errorText (answer, "Login failed");
            }
        }

        // Once the owner is gone, the job neither stores the session nor publishes anything.
        if (! flag->load())
            return;

        if (success)
        {
            adoptSession (token, state);
        }
        else
        {
            publishAuth (false, nullptr);
        }

        // The result is copied into the callback, which runs on the message thread only while
        // alive is set.
        callAsyncWhileAlive (alive, [done, success, error] { if (done) done (success, error); });
    }, signInFailed (alive, done));
}

void AccountSession::loginWithSession (const juce::String& token, Callback done)
{
    addJob ([this, flag = alive, token, done]
    {
        AuthClient::State state;
        juce::String error;
        bool success = false;

        {
            const juce::ScopedLock sl (authLock);
            setSessionToken (token);
            success = authClient.heartbeat (state, error);
            // hasSession is read back from the client after the heartbeat, so it matches whatever
            // token the client now holds.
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

        callAsyncWhileAlive (alive, [done, success, error] { if (done) done (success, error); });
    }, signInFailed (alive, done));
}

void AccountSession::adoptSession (const juce::String& token, const AuthClient::State& state)
{
    // The token is saved before the state is published, so the stored copy is already in place
    // when listeners learn about the sign-in.
    SecretStore (settings.getUserSettings(), true).storeSession (token);
    authConfirmed = true;
    publishAuth (true, &state);
}

void AccountSession::logout()
{
    addJob ([this, flag = alive]
    {
        {
            const juce::ScopedLock sl (authLock);

            // The server is told only when there is a token, and its answer is ignored; the local
            // token is cleared either way.
            if (authClient.sessionToken.isNotEmpty())
            {
                int status = 0;
                juce::var answer;
                authClient.postJson ("/api/auth/logout", jsonObject ({ { "session_token", authClient.sessionToken } }),
                                     status, answer);
            }

            setSessionToken ({});
        }

        // Forgotten even when the window and processor are closing: the user asked for it.
        SecretStore (settings.getUserSettings(), true).removeSession();

        // Listeners are told only while the owner is alive; the stored session has already been
        // removed regardless.
        if (flag->load())
            publishAuth (false, nullptr);
    });
}

void AccountSession::doHeartbeat()
{
    addJob ([this, flag = alive]
    {
        AuthClient::State state;
        juce::String error;
        bool success = false;
        bool sessionKept = false;

        {
            const juce::ScopedLock sl (authLock);
            // The heartbeat runs under authLock, so it cannot interleave with a login or logout
            // that changes the token.
            success = authClient.heartbeat (state, error);
            sessionKept = authClient.sessionToken.isNotEmpty();
            hasSession = sessionKept;
        }

        if (! flag->load())
            return;

        // Three outcomes. Success publishes fresh state. A failure with a token still held keeps
        // the shown account but marks it unconfirmed. A failure that emptied the token signs out
        // below.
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
            // The session is gone: the signed-out state counts as confirmed and the stored copy is
            // removed.
            authConfirmed = true;
            publishAuth (false, nullptr);
            SecretStore (settings.getUserSettings(), true).removeSession();
        }
    });
}

void AccountSession::publishAuth (bool isLoggedIn, const AuthClient::State* state)
{
    {
        const juce::ScopedLock sl (infoLock);

        // Logging in without a state keeps the other fields and only sets loggedIn; logging out
        // resets every field.
        if (isLoggedIn && state != nullptr)
            authInfo = AuthInfo::fromState (*state);
        else if (isLoggedIn)
            authInfo.loggedIn = true;
        else
            authInfo = AuthInfo();
    }

    loggedIn = isLoggedIn;

    // onChange runs later on the message thread, and only while alive is set, because the lambda
    // captures this.
    callAsyncWhileAlive (alive, [this]
    {
        if (onChange)
            onChange();
    });
}

AuthInfo AccountSession::getAuthInfo() const
{
    const juce::ScopedLock sl (infoLock);
    return authInfo;
}

void AccountSession::heartbeatTick()
{
    if (! hasSession)
        return;

    // The counter is incremented after the test and only while a session exists. A heartbeat
    // starts whenever the old count is a multiple of 20, for example at counts 0, 20 and 40.
    if (timerTicks++ % kTicksPerHeartbeat == 0)
        doHeartbeat();
}

void AccountSession::setBaseUrl (const juce::String& url)
{
    // The lock keeps the URL from changing while a request holds authLock.
    const juce::ScopedLock sl (authLock);
    authClient.setBaseUrl (url);
}
} // namespace ond
