// The processor's job authorisation: each paid job is authorised by the account service,
// which returns the job's token, its cost and the encrypted address of its server.

#include "plugin/PluginProcessor.h"

#include "account/EndpointCipher.h"
#include "account/JsonObject.h"
#include "account/MachineId.h"

namespace
{
constexpr juce::int64 kAuthorizeRetryMs = 30 * 60 * 1000;
constexpr int kRetryWaitSteps = 30;
constexpr int kRetryStepMs = 100;
} // namespace

// authLock is held for the whole request, so the token read here is both the one sent and the
// decryption key, even if a sign-in or sign-out is waiting.
ond::AuthClient::Authorized OndalureAudioProcessor::authorizeOnce (const juce::String& kind)
{
    ond::AuthClient::Authorized result;
    const juce::ScopedLock sl (authLock);
    const auto token = authClient.sessionToken;

    if (token.isEmpty())
    {
        result.error = "Not logged in";
        return result;
    }

    const auto body = ond::jsonObject ({ { "session_token", token },
                                         { "kind", kind },
                                         { "machine_id", ond::machineId() },
                                         { "plugin_version", ond::AuthClient::pluginVersion } });
    int status = 0;
    juce::var answer;

    if (! authClient.postJson ("/api/job/authorize", body, status, answer))
    {
        result.error = "Cannot reach server";
        return result;
    }

    result.httpStatus = status;

    if (! ond::AuthClient::isOk (status, answer))
    {
        result.error = ond::AuthClient::errorText (answer, "authorize failed");
        return result;
    }

    result.jobToken = answer.getProperty ("job_token", "").toString();
    result.cost = (int) answer.getProperty ("cost", 0);

    const auto endpointEnc = answer.getProperty ("endpoint_enc", "").toString();
    // The endpoint is decrypted with the session token that authorised it. An absent endpoint_enc
    // leaves empty text, which parses to nothing and fails the result just as a failed decryption
    // does.
    const auto plaintext = endpointEnc.isNotEmpty() ? ond::decryptEndpoint (endpointEnc, token) : juce::String();
    const auto payload = juce::JSON::parse (plaintext);

    result.endpoint = payload.getProperty ("url", "").toString();
    result.endpointKind = payload.getProperty ("endpoint_kind", "").toString();
    // A job needs both its token and its server address. A job token alone is reported as a
    // decryption failure, while httpStatus keeps the service's status, so it is not retried.
    result.ok = result.jobToken.isNotEmpty() && result.endpoint.isNotEmpty();

    if (! result.ok)
        result.error = "endpoint decrypt failed";

    return result;
}

ond::AuthClient::Authorized OndalureAudioProcessor::authorizeJobRetry (const juce::String& kind)
{
    auto& time = *clock;
    // Example: the deadline is 1,800,000 ms ahead and attempts are at least 3 s apart, so an
    // unreachable service is tried at most about 600 times before the last result is returned.
    const auto deadline = time.nowMs() + kAuthorizeRetryMs;

    for (;;)
    {
        auto result = authorizeOnce (kind);

        if (result.ok)
        {
            authConfirmed = true;
            return result;
        }

        // The service answered, so its refusal is final; only an attempt that got no answer is
        // worth retrying.
        if (result.httpStatus != 0)
            return result;

        authConfirmed = false;

        if (! alive->load() || time.nowMs() >= deadline)
            return result;

        // The 30 × 100 ms pause runs outside authLock. alive is checked before every step, so
        // shutdown waits at most one step.
        for (int step = 0; step < kRetryWaitSteps; ++step)
        {
            if (! alive->load())
                return result;

            time.sleepMs (kRetryStepMs);
        }
    }
}

void OndalureAudioProcessor::cancelJob (const juce::String& jobToken)
{
    const juce::ScopedLock sl (authLock);

    if (jobToken.isEmpty() || authClient.sessionToken.isEmpty())
        return;

    int status = 0;
    juce::var answer;
    authClient.postJson ("/api/job/cancel",
                         ond::jsonObject ({ { "session_token", authClient.sessionToken }, { "job_token", jobToken } }),
                         status, answer);
}
