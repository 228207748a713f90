#pragma once

#include "account/AccountSession.h"
#include "account/Clock.h"

namespace ond
{
/** Authorises paid jobs with the account service, which returns each job's token, its
    cost and the encrypted address of its server, and withdraws jobs whose work failed.
    Every call blocks for the network: worker threads only.
*/
class JobAuthoriser
{
public:
    /** Requests use `account`'s client and session; waits end once `alive` is cleared. */
    JobAuthoriser (AccountSession& account, std::shared_ptr<std::atomic<bool>> alive);

    /** Authorises a job of `kind`, retrying every 3 s for up to 30 minutes while the service
        cannot be reached; returns at once when the service refuses, or when `alive` is
        cleared. Never call it on the message or audio thread.
    */
    AuthClient::Authorized authorizeJobRetry (const juce::String& kind);

    /** Withdraws an authorised job whose work failed; sends nothing without a job token
        or session. Blocking for one request; worker threads only.
    */
    void cancelJob (const juce::String& jobToken);

    Clock* clock = &Clock::system(); ///< time source of the long waits; tests may swap it

private:
    AuthClient::Authorized authorizeOnce (const juce::String& kind);

    AccountSession& session;
    std::shared_ptr<std::atomic<bool>> alive;

    JUCE_DECLARE_NON_COPYABLE (JobAuthoriser)
};
} // namespace ond
