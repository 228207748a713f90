#pragma once

#include "account/AuthClient.h"
#include "account/Clock.h"

namespace ond
{
/** What a stem-server job asks of whoever runs it: authorisation and withdrawal of the
    job on the account service, a place to report whether the service can be reached,
    and the clock of its waits. The processor implements it; tests hand in a fake.
*/
class StemJobHost
{
public:
    virtual ~StemJobHost() = default;

    /** Authorises a job of `kind`, retrying while the service cannot be reached. Blocking. */
    virtual AuthClient::Authorized authorizeJobRetry (const juce::String& kind) = 0;

    /** Withdraws an authorised job that will not be submitted. Blocking. */
    virtual void cancelJob (const juce::String& jobToken) = 0;

    /** Records whether the last request reached its server. Any thread. */
    virtual void setServiceReachable (bool reachable) = 0;

    /** The time source of the job's waits. */
    virtual Clock& jobClock() = 0;
};
} // namespace ond
