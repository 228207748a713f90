#pragma once

#include "FakeClock.h"
#include "account/JobAuthoriser.h"
#include "stems/StemJobHost.h"

namespace ondtest
{
/** A stem-job host without a processor. Waits run on the test's clock, reachability is
    kept in `authConfirmed`, and authorisation and withdrawal go through the account
    layer's own authoriser to the service at `serviceUrl`, signed in with `sessionToken`.
*/
class FakeJobHost final : public ond::StemJobHost
{
public:
    explicit FakeJobHost (ond::Clock& testClock, const juce::String& serviceUrl = {},
                          const juce::String& sessionToken = {})
        : clock (testClock)
    {
        jobs.clock = &clock;
        account.setBaseUrl (serviceUrl);
        useSession (sessionToken);
    }

    /** Signs the host in with `sessionToken` (or out, when empty). */
    void useSession (const juce::String& sessionToken)
    {
        const juce::ScopedLock sl (account.authLock);
        account.authClient.sessionToken = sessionToken;
    }

    ~FakeJobHost() override { alive->store (false); }

    ond::AuthClient::Authorized authorizeJobRetry (const juce::String& kind) override { return jobs.authorizeJobRetry (kind); }
    void cancelJob (const juce::String& jobToken) override { jobs.cancelJob (jobToken); }
    void setServiceReachable (bool reachable) override { authConfirmed = reachable; }
    ond::Clock& jobClock() override { return clock; }

    std::atomic<bool> authConfirmed { true };

private:
    ond::Clock& clock;
    juce::ThreadPool pool { 1 };
    juce::ApplicationProperties settings;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    ond::AccountSession account { pool, settings, alive, {} };
    ond::JobAuthoriser jobs { account, alive };
};
} // namespace ondtest
