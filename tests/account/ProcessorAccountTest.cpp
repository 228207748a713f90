#include "ProcessorInternals.h"
#include "AccountTestSupport.h"
#include "ScriptedPeer.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

using ondtest::ScriptedPeer;

namespace
{
struct Outcome
{
    bool done = false, success = false;
    juce::String error;
};

Outcome signIn (OndalureAudioProcessor& p, bool withSession, const juce::String& secret)
{
    auto outcome = std::make_shared<Outcome>();
    const auto done = [outcome] (bool ok, const juce::String& error) { *outcome = { true, ok, error }; };

    if (withSession)
        p.loginWithSession (secret, done);
    else
        p.login ("ann@example.org", secret, done);

    ondtest::runMessageLoopUntil ([outcome] { return outcome->done; }, 15000);
    ondtest::settle (p);
    return *outcome;
}

const std::string kAccount = R"("email": "ann@example.org", "username": "ann", "tier": "pro", "tier_label": "Pro",
                                "credits": 12, "available_credits": 9, "limits": {"instruments": ["Drums"]})";

class ProcessorAccount : public ::testing::Test
{
protected:
    void SetUp() override { ondtest::clearSettings(); }
    void TearDown() override { ondtest::clearSettings(); }
};
} // namespace

TEST_F (ProcessorAccount, PasswordSignInStoresTheSessionAndPublishesTheAccount)
{
    ScriptedPeer service;
    service.reply ("/api/auth/login", 200, R"({"ok": true, "session_token": "tok-1", )" + kAccount + "}");

    OndalureAudioProcessor p { ondtest::offlineAddresses() };
    ondtest::useAccountService (p, service.url());
    int changes = 0;
    p.setAuthListener ([&changes] { ++changes; });

    const auto outcome = signIn (p, false, "pw");
    EXPECT_TRUE (outcome.success);
    EXPECT_EQ (outcome.error, "");
    EXPECT_TRUE (p.signedIn());
    EXPECT_TRUE (p.serviceConfirmed());
    EXPECT_GE (changes, 1);
    EXPECT_EQ (ondtest::storedSession(), "tok-1");

    const auto info = p.getAuthInfo();
    EXPECT_TRUE (info.loggedIn);
    EXPECT_EQ (info.email, "ann@example.org");
    EXPECT_EQ (info.tierLabel, "Pro");
    EXPECT_EQ (info.availableCredits, 9);
    EXPECT_EQ (info.instruments, juce::StringArray ({ "Drums" }));
    EXPECT_EQ (info.maxParts, 2);

    const auto sent = service.lastJson ("/api/auth/login");
    EXPECT_EQ (sent["email"].toString(), "ann@example.org");
    EXPECT_EQ (sent["password"].toString(), "pw");
    EXPECT_EQ (sent["machine_id"].toString().length(), 64);
    EXPECT_EQ (sent["plugin_version"].toString(), "2.4.17");
}

TEST_F (ProcessorAccount, FailedPasswordSignInPublishesSignedOut)
{
    const struct { const char* name; int status; std::string body; const char* error; } cases[] = {
        { "ok without session_token", 200, R"({"ok": true, "email": "x@y.z"})", "" },
        { "refused with a text", 403, R"({"error": "Wrong password"})", "Wrong password" },
        { "server fault without body", 500, "", "Login failed" },
        { "not JSON", 200, "<html></html>", "Login failed" },
    };

    for (const auto& c : cases)
    {
        ScriptedPeer service;
        service.reply ("/api/auth/login", c.status, c.body);
        OndalureAudioProcessor p { ondtest::offlineAddresses() };
        ondtest::useAccountService (p, service.url());

        const auto outcome = signIn (p, false, "pw");
        EXPECT_FALSE (outcome.success) << c.name;
        EXPECT_EQ (outcome.error, juce::String (c.error)) << c.name;
        EXPECT_FALSE (p.signedIn()) << c.name;
        EXPECT_FALSE (p.getAuthInfo().loggedIn) << c.name;
        EXPECT_EQ (ondtest::storedSession(), "") << c.name;
    }

    OndalureAudioProcessor p { ondtest::offlineAddresses() };
    ondtest::useAccountService (p, ondtest::closedPortUrl());
    EXPECT_EQ (signIn (p, false, "pw").error, "Cannot reach server");
}

TEST_F (ProcessorAccount, HeartbeatAnswersAndWhatTheyDoToTheStoredSession)
{
    const struct
    {
        const char* name;
        int status;
        std::string body;
        bool loggedIn, confirmed, stored;
    } cases[] = {
        { "accepted", 200, R"({"ok": true, )" + kAccount + "}", true, true, true },
        { "401 ends the session", 401, "", false, true, false },
        { "403 keeps it", 403, R"({"error": "blocked"})", false, false, true },
        { "500 keeps it", 500, R"({"error": "db down"})", false, false, true },
    };

    for (const auto& c : cases)
    {
        ondtest::storeSession ("tok-r");
        ScriptedPeer service;
        service.reply ("/api/auth/heartbeat", c.status, c.body);

        OndalureAudioProcessor p { ondtest::offlineAddresses() };
        ondtest::useAccountService (p, service.url());
        EXPECT_FALSE (p.signedIn()) << "nothing is published before the first heartbeat";

        p.doHeartbeat();
        ondtest::settle (p);

        EXPECT_EQ (service.lastJson ("/api/auth/heartbeat")["session_token"].toString(), "tok-r") << c.name;
        EXPECT_EQ (p.signedIn(), c.loggedIn) << c.name;
        EXPECT_EQ (p.serviceConfirmed(), c.confirmed) << c.name;
        EXPECT_EQ (p.holdsSession(), c.stored) << c.name;
        EXPECT_EQ (ondtest::storedSession() == "tok-r", c.stored) << c.name;
    }
}

TEST_F (ProcessorAccount, APassingFaultKeepsShowingTheLastKnownAccount)
{
    ScriptedPeer service;
    service.reply ("/api/auth/login", 200, R"({"ok": true, "session_token": "tok-1", )" + kAccount + "}");
    service.reply ("/api/auth/heartbeat", 500, "");

    OndalureAudioProcessor p { ondtest::offlineAddresses() };
    ondtest::useAccountService (p, service.url());
    ASSERT_TRUE (signIn (p, false, "pw").success);

    p.doHeartbeat();
    ondtest::settle (p);

    EXPECT_TRUE (p.signedIn());
    EXPECT_FALSE (p.serviceConfirmed());
    EXPECT_EQ (p.getAuthInfo().email, "ann@example.org");
    EXPECT_EQ (ondtest::storedSession(), "tok-1");
}

TEST_F (ProcessorAccount, SessionSignInKeepsTheStoredSessionWhenItFails)
{
    ScriptedPeer service;
    service.reply ("/api/auth/heartbeat", 401, "");
    ondtest::storeSession ("tok-old");

    OndalureAudioProcessor p { ondtest::offlineAddresses() };
    ondtest::useAccountService (p, service.url());

    const auto failed = signIn (p, true, "tok-new");
    EXPECT_FALSE (failed.success);
    EXPECT_EQ (failed.error, "session invalid");
    EXPECT_FALSE (p.signedIn());
    EXPECT_FALSE (p.holdsSession());
    EXPECT_EQ (ondtest::storedSession(), "tok-old");

    service.reply ("/api/auth/heartbeat", 200, R"({"ok": true, )" + kAccount + "}");
    const auto accepted = signIn (p, true, "tok-new");
    EXPECT_TRUE (accepted.success);
    EXPECT_TRUE (p.signedIn());
    EXPECT_EQ (ondtest::storedSession(), "tok-new");
}

TEST_F (ProcessorAccount, SignOutForgetsTheSessionEvenWithoutOne)
{
    ScriptedPeer service;
    service.reply ("/api/auth/login", 200, R"({"ok": true, "session_token": "tok-1"})");
    service.reply ("/api/auth/logout", 500, "");

    OndalureAudioProcessor p { ondtest::offlineAddresses() };
    ondtest::useAccountService (p, service.url());
    ondtest::internals (p).appProperties.getUserSettings()->setValue ("authSession", "stale");

    p.logout();
    ondtest::settle (p);
    EXPECT_EQ (service.hits ("/api/auth/logout"), 0);
    EXPECT_EQ (ondtest::storedSession(), "");
    EXPECT_FALSE (p.getAuthInfo().loggedIn);

    ASSERT_TRUE (signIn (p, false, "pw").success);
    p.logout();
    ondtest::settle (p);
    EXPECT_EQ (service.hits ("/api/auth/logout"), 1);
    EXPECT_EQ (service.lastJson ("/api/auth/logout")["session_token"].toString(), "tok-1");
    EXPECT_EQ (ondtest::storedSession(), "");
    EXPECT_FALSE (p.signedIn());
    EXPECT_FALSE (p.holdsSession());
}

TEST_F (ProcessorAccount, HeartbeatEveryTwentiethTickWhileASessionIsHeld)
{
    ScriptedPeer service;
    service.reply ("/api/auth/login", 200, R"({"ok": true, "session_token": "tok-1"})");
    service.reply ("/api/auth/heartbeat", 200, R"({"ok": true})");

    OndalureAudioProcessor p { ondtest::offlineAddresses() };
    ondtest::useAccountService (p, service.url());
    const auto tick = [&p] (int n) { for (int i = 0; i < n; ++i) p.heartbeatTick(); ondtest::settle (p); };
    const auto heartbeats = [&service] { return service.hits ("/api/auth/heartbeat"); };

    tick (5);
    EXPECT_EQ (ondtest::internals (p).account.timerTicks, 0) << "ticks without a session do not count";
    EXPECT_EQ (heartbeats(), 0);

    ASSERT_TRUE (signIn (p, false, "pw").success);
    tick (1);
    EXPECT_EQ (heartbeats(), 1) << "the first tick with a session sends one";
    tick (6);
    EXPECT_EQ (ondtest::internals (p).account.timerTicks, 7);

    p.logout();
    ondtest::settle (p);
    tick (4);
    EXPECT_EQ (ondtest::internals (p).account.timerTicks, 7);

    ASSERT_TRUE (signIn (p, false, "pw").success);
    tick (13);
    EXPECT_EQ (heartbeats(), 1) << "ticks reading 7 to 19 send nothing";
    tick (1);
    EXPECT_EQ (heartbeats(), 2) << "the tick reading 20 sends the next";
}

TEST_F (ProcessorAccount, UnreachableAtStartThenBackSignsInWithoutThePassword)
{
    const auto url = ondtest::closedPortUrl();
    ondtest::storeSession ("tok-r");

    OndalureAudioProcessor p { ondtest::offlineAddresses() };
    ondtest::useAccountService (p, url);
    ASSERT_TRUE (p.holdsSession());

    p.doHeartbeat();
    ondtest::settle (p);
    EXPECT_FALSE (p.signedIn());
    EXPECT_FALSE (p.serviceConfirmed());
    EXPECT_EQ (ondtest::storedSession(), "tok-r");

    ScriptedPeer service (url.fromLastOccurrenceOf (":", false, false).getIntValue());
    service.reply ("/api/auth/heartbeat", 200, R"({"ok": true, )" + kAccount + "}");

    p.doHeartbeat();
    ondtest::settle (p);
    EXPECT_TRUE (p.signedIn());
    EXPECT_TRUE (p.serviceConfirmed());
    EXPECT_EQ (p.getAuthInfo().username, "ann");
}
