#pragma once

#include "account/AuthClient.h"
#include "account/AuthInfo.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>
#include <memory>

namespace ond
{
/** The signed-in account: sign-in, sign-out, the heartbeat and the published account.

    Network work runs as jobs on the owner's pool; each job stops touching this object
    once `alive` is cleared, which also abandons the request under way, and the owner
    waits for the pool before destroying it.
    `onChange` runs on the message thread after every publication.
*/
class AccountSession
{
public:
    using Callback = std::function<void (bool success, const juce::String& error)>;

    AccountSession (juce::ThreadPool& pool, juce::ApplicationProperties& settings,
                    std::shared_ptr<std::atomic<bool>> alive, std::function<void()> onChange);

    /** Queues the read of the stored session token; a sign-in that ends first wins. Any thread. */
    void restoreSession();

    /** Signs in with e-mail and password. Returns at once; `done` runs later on the
        message thread while the owner lives. Message thread.
    */
    void login (const juce::String& email, const juce::String& password, Callback done);

    /** Signs in with a session token from the browser sign-in; like login. Message thread. */
    void loginWithSession (const juce::String& token, Callback done);

    /** Signs out on the service and forgets the stored session. Returns at once. Any thread. */
    void logout();

    /** Queues one heartbeat that confirms the session and refreshes the account. Any thread. */
    void doHeartbeat();

    /** Publishes the account (signed out when `isLoggedIn` is false or `state` is null)
        and runs onChange on the message thread. Any thread.
    */
    void publishAuth (bool isLoggedIn, const AuthClient::State* state);

    /** A copy of the published account. Any thread; never waits for the network. */
    AuthInfo getAuthInfo() const;

    /** One tick of the owner's 3000 ms timer: while a session is held, counts the tick and
        sends a heartbeat on every 20th (the first included). Message thread.
    */
    void heartbeatTick();

    /** Points the client at a new service address. Any thread but the audio thread. */
    void setBaseUrl (const juce::String& url);

    AuthClient authClient;                     ///< base URL and session token; only under authLock
    juce::CriticalSection authLock;            ///< held across every account request
    std::atomic<bool> loggedIn { false };      ///< mirror of the published loggedIn
    std::atomic<bool> authConfirmed { true };  ///< false while a session is held but the service is unreachable
    std::atomic<bool> hasSession { false };    ///< the session token is not empty; read without authLock
    int timerTicks = 0;                        ///< heartbeat tick counter (message thread)

    /** Told on a pool thread what went wrong when an account job threw; set before the first job. */
    std::function<void (const juce::String& error)> onFailure;

private:
    void setSessionToken (const juce::String& token);

    /** Queues `body` on the pool; what it throws goes to `failed`, else to onFailure. */
    void addJob (std::function<void()> body, std::function<void (const juce::String&)> failed = {});

    /** Keeps a session the service accepted: stored, confirmed and published. Pool thread. */
    void adoptSession (const juce::String& token, const AuthClient::State& state);

    juce::ThreadPool& pool;
    juce::ApplicationProperties& settings;
    std::shared_ptr<std::atomic<bool>> alive;
    std::function<void()> onChange;

    juce::CriticalSection infoLock;   ///< guards authInfo
    AuthInfo authInfo;

    JUCE_DECLARE_NON_COPYABLE (AccountSession)
};
} // namespace ond
