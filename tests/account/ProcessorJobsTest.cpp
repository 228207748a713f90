#include "ProcessorInternals.h"
#include "AccountTestSupport.h"
#include "FakeClock.h"
#include "ScriptedPeer.h"
#include "TestCipher.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

using ondtest::ScriptedPeer;

namespace
{
const juce::String kToken = "tok-session";
const juce::String kPayload = R"({"url": "http://127.0.0.1:9100", "endpoint_kind": "local"})";

/** A processor signed in with kToken, its account client pointed at `url`. */
struct SignedIn
{
    explicit SignedIn (const juce::String& url)
    {
        ondtest::useAccountService (p, url);
        const juce::ScopedLock sl (ondtest::internals (p).account.authLock);
        ondtest::internals (p).account.authClient.sessionToken = kToken;
        ondtest::internals (p).hasSession = true;
    }

    OndalureAudioProcessor p { ondtest::offlineAddresses() };
};

std::string answer (const juce::String& endpointEnc, const char* jobToken = "job-1")
{
    auto json = juce::String (R"({"ok": true, "cost": 30)");

    if (jobToken != nullptr)
        json << R"(, "job_token": ")" << jobToken << "\"";

    if (endpointEnc.isNotEmpty())
        json << R"(, "endpoint_enc": ")" << endpointEnc << "\"";

    return (json + "}").toStdString();
}
} // namespace

TEST (JobAuthorisation, AuthorisedJobCarriesItsDecryptedEndpoint)
{
    ScriptedPeer service;
    service.reply ("/api/job/authorize", 200, answer (ondtest::encryptEndpoint (kPayload, kToken)));

    SignedIn s (service.url());
    ondtest::internals (s.p).authConfirmed = false;
    const auto result = s.p.authorizeJobRetry ("generate");

    EXPECT_TRUE (result.ok);
    EXPECT_EQ (result.error, "");
    EXPECT_EQ (result.jobToken, "job-1");
    EXPECT_EQ (result.endpoint, "http://127.0.0.1:9100");
    EXPECT_EQ (result.endpointKind, "local");
    EXPECT_EQ (result.cost, 30);
    EXPECT_EQ (result.httpStatus, 200);
    EXPECT_TRUE (s.p.serviceConfirmed());

    const auto sent = service.lastJson ("/api/job/authorize");
    EXPECT_EQ (sent["session_token"].toString(), kToken);
    EXPECT_EQ (sent["kind"].toString(), "generate");
    EXPECT_EQ (sent["machine_id"].toString().length(), 64);
    EXPECT_EQ (sent["plugin_version"].toString(), "2.4.17");
}

TEST (JobAuthorisation, RefusalsAndUnusableAnswersReturnAtOnce)
{
    const struct { const char* name; int status; std::string body; const char* error; } cases[] = {
        { "out of credits", 402, R"({"error": "Insufficient credits"})", "Insufficient credits" },
        { "refused without a body", 403, "", "authorize failed" },
        { "ok false", 200, R"({"ok": false})", "authorize failed" },
        { "endpoint of exactly 16 bytes", 200, answer (ondtest::base64OfBytes (16)), "endpoint decrypt failed" },
        { "endpoint of 17 bytes", 200, answer (ondtest::base64OfBytes (17)), "endpoint decrypt failed" },
        { "wrong key", 200, answer (ondtest::encryptEndpoint (kPayload, "other")), "endpoint decrypt failed" },
        { "payload without url", 200, answer (ondtest::encryptEndpoint (R"({"endpoint_kind": "x"})", kToken)), "endpoint decrypt failed" },
        { "no job token", 200, answer (ondtest::encryptEndpoint (kPayload, kToken), nullptr), "endpoint decrypt failed" },
        { "no endpoint", 200, answer ({}), "endpoint decrypt failed" },
    };

    for (const auto& c : cases)
    {
        ScriptedPeer service;
        service.reply ("/api/job/authorize", c.status, c.body);
        SignedIn s (service.url());

        const auto result = s.p.authorizeJobRetry ("vocal_probe");
        EXPECT_FALSE (result.ok) << c.name;
        EXPECT_EQ (result.error, juce::String (c.error)) << c.name;
        EXPECT_EQ (result.httpStatus, c.status) << c.name;
        EXPECT_EQ (service.hits ("/api/job/authorize"), 1) << c.name << ": no retry once the service answered";
    }
}

TEST (JobAuthorisation, UnreachableServiceIsRetriedForThirtyMinutes)
{
    ondtest::FakeClock clock;
    SignedIn s (ondtest::closedPortUrl());
    ondtest::internals (s.p).jobs.clock = &clock;
    const auto start = clock.nowMs();

    // After two waits, skip ahead to one second before the 30 minutes are over.
    clock.onSleep = [&clock, start] (int sleeps) { if (sleeps == 60) clock.now = start + 30 * 60 * 1000 - 1000; };

    const auto result = s.p.authorizeJobRetry ("generate");

    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.error, "Cannot reach server");
    EXPECT_EQ (result.httpStatus, 0);
    EXPECT_FALSE (s.p.serviceConfirmed());
    EXPECT_EQ (clock.sleeps.load(), 3 * 30) << "four attempts, 30 steps of 100 ms between them";
    EXPECT_EQ (clock.nowMs() - start, 30 * 60 * 1000 + 2000) << "the attempt after the deadline is the last";
}

TEST (JobAuthorisation, RetryEndsWithinOneStepWhenTheProcessorGoesAway)
{
    for (const auto signedIn : { true, false })
    {
        ondtest::FakeClock clock;
        SignedIn s (ondtest::closedPortUrl());
        ondtest::internals (s.p).jobs.clock = &clock;

        if (! signedIn)
        {
            const juce::ScopedLock sl (ondtest::internals (s.p).account.authLock);
            ondtest::internals (s.p).account.authClient.sessionToken.clear();
        }

        auto flag = ondtest::internals (s.p).alive;
        clock.onSleep = [flag] (int sleeps) { if (sleeps == 45) flag->store (false); };

        const auto result = s.p.authorizeJobRetry ("generate");
        EXPECT_EQ (result.error, signedIn ? "Cannot reach server" : "Not logged in");
        EXPECT_EQ (clock.sleeps.load(), 45) << "no further step once the flag is cleared";

        flag->store (true);
    }
}

TEST (JobAuthorisation, CancelNeedsAJobTokenAndASession)
{
    ScriptedPeer service;
    service.reply ("/api/job/cancel", 200, R"({"ok": true})");
    SignedIn s (service.url());

    s.p.cancelJob ({});
    EXPECT_EQ (service.hits ("/api/job/cancel"), 0);

    s.p.cancelJob ("job-7");
    EXPECT_EQ (service.hits ("/api/job/cancel"), 1);
    EXPECT_EQ (service.lastJson ("/api/job/cancel")["job_token"].toString(), "job-7");
    EXPECT_EQ (service.lastJson ("/api/job/cancel")["session_token"].toString(), kToken);

    {
        const juce::ScopedLock sl (ondtest::internals (s.p).account.authLock);
        ondtest::internals (s.p).account.authClient.sessionToken.clear();
    }

    s.p.cancelJob ("job-8");
    EXPECT_EQ (service.hits ("/api/job/cancel"), 1);
}
