/*
 * Authorises paid jobs through the account session's client. authorizeOnce posts the session
 * token, job kind, machine identifier and plug-in version under the session's authLock, then
 * decrypts the returned endpoint with that same token and reads its url and endpoint_kind.
 * authorizeJobRetry repeats authorizeOnce while no HTTP answer comes, keeping
 * session.authConfirmed in step with whether the service answered. It stops on success, on a
 * refusal, when the shared alive flag is cleared, or at the deadline. cancelJob posts a job token
 * back under the same lock.
 */
#include "JobAuthoriser.h"

#include "account/EndpointCipher.h"
#include "account/JsonObject.h"
#include "account/MachineId.h"

namespace ond
{
namespace
{
// The deadline is 1,800,000 ms after the first attempt. It is checked only between attempts, so an
// attempt that starts just before it can run past it.
constexpr juce::int64 kAuthorizeRetryMs = 30 * 60 * 1000;
// 30 steps of 100 ms make the 3 s pause between attempts. Because alive is checked before each
// step, a cleared flag ends the pause within 100 ms.
constexpr int kRetryWaitSteps = 30;
constexpr int kRetryStepMs = 100;
} // namespace

JobAuthoriser::JobAuthoriser (AccountSession& account, std::shared_ptr<std::atomic<bool>> aliveFlag)
    : session (account), alive (std::move (aliveFlag))
{
}

AuthClient::Authorized JobAuthoriser::authorizeOnce (const juce::String& kind)
{
    AuthClient::Authorized result;
    // The lock is held through the whole network request, so anything else taking authLock waits
    // for it; the token read here is both the one sent and the decryption key.
    const juce::ScopedLock sl (session.authLock);
    const auto token = session.authClient.sessionToken;

    if (token.isEmpty())
    {
        result.error = "Not logged in";
        return result;
    }

    const auto body = jsonObject ({ { "session_token", token },
                                    { "kind", kind },
                                    { "machine_id", machineId() },
                                    { "plugin_version", AuthClient::pluginVersion } });
    int status = 0;
    juce::var answer;

    if (! session.authClient.postJson ("/api/job/authorize", body, status, answer))
    {
        result.error = "Cannot reach server";
        return result;
    }

    result.httpStatus = status;

    if (! AuthClient::isOk (status, answer))
    {
        result.error = AuthClient::errorText (answer, "authorize failed");
        return result;
    }

    result.jobToken = answer.getProperty ("job_token", "").toString();
    result.cost = (int) answer.getProperty ("cost", 0);

    const auto endpointEnc = answer.getProperty ("endpoint_enc", "").toString();
    // A missing endpoint_enc gives empty text, which parses to no object. The url is then empty,
    // and the result fails below with the same error as a failed decryption.
    const auto plaintext = endpointEnc.isNotEmpty() ? decryptEndpoint (endpointEnc, token) : juce::String();
    const auto payload = juce::JSON::parse (plaintext);

    result.endpoint = payload.getProperty ("url", "").toString();
    result.endpointKind = payload.getProperty ("endpoint_kind", "").toString();
    result.ok = result.jobToken.isNotEmpty() && result.endpoint.isNotEmpty();

    if (! result.ok)
        result.error = "endpoint decrypt failed";

    return result;
}

AuthClient::Authorized JobAuthoriser::authorizeJobRetry (const juce::String& kind)
{
    auto& time = *clock;
    const auto deadline = time.nowMs() + kAuthorizeRetryMs;

    for (;;)
    {
        auto result = authorizeOnce (kind);

        if (result.ok)
        {
            session.authConfirmed = true;
            return result;
        }

        // httpStatus is set only after postJson succeeded, so a non-zero value means the service
        // answered. A refusal, or an answer lacking a token or endpoint, is returned at once
        // instead of retried.
        if (result.httpStatus != 0)
            return result;

        // The request got no answer, so the login counts as unconfirmed until an attempt reaches
        // the service again.
        session.authConfirmed = false;

        if (! alive->load() || time.nowMs() >= deadline)
            return result;

        for (int step = 0; step < kRetryWaitSteps; ++step)
        {
            if (! alive->load())
                return result;

            time.sleepMs (kRetryStepMs);
        }
    }
}

void JobAuthoriser::cancelJob (const juce::String& jobToken)
{
    const juce::ScopedLock sl (session.authLock);

    if (jobToken.isEmpty() || session.authClient.sessionToken.isEmpty())
        return;

    int status = 0;
    juce::var answer;
    // Neither the answer nor whether the request went through is reported to the caller.
    session.authClient.postJson ("/api/job/cancel",
                                 jsonObject ({ { "session_token", session.authClient.sessionToken }, { "job_token", jobToken } }),
                                 status, answer);
}
} // namespace ond
