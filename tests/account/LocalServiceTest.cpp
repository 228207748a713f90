// The account and stem-server clients against the real local service.

#include "AccountTestSupport.h"
#include "LocalService.h"
#include "TestEnvironment.h"
#include "stems/StemJob.h"
#include "stems/StemServer.h"

#include <gtest/gtest.h>

using ondtest::LocalService;

namespace
{
// Signs in through the processor and waits up to 15 s for the callback, then for the pool; returns
// false if no callback came. The result lives in a shared_ptr so a late callback still writes
// valid memory.
bool signIn (OndalureAudioProcessor& p, const juce::String& email, const juce::String& password)
{
    auto result = std::make_shared<std::optional<bool>>();
    p.login (email, password, [result] (bool ok, const juce::String&) { *result = ok; });
    ondtest::runMessageLoopUntil ([result] { return result->has_value(); }, 15000);
    ondtest::settle (p);
    return result->value_or (false);
}

void heartbeat (OndalureAudioProcessor& p)
{
    p.doHeartbeat();
    // The longer 40 s wait covers a heartbeat that has to time out against a stopped service.
    ondtest::settle (p, 40000);
}

class WithLocalService : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Settings are cleared before and after each test, so a session stored by one test does
        // not sign in the next.
        ondtest::clearSettings();
        ASSERT_TRUE (service.start());
    }

    void TearDown() override { ondtest::clearSettings(); }

    LocalService service;
};
} // namespace

TEST (LocalServiceSession, ASessionLeftIdleTooLongAsksToSignInAgain)
{
    ondtest::clearSettings();
    // With a 1 s idle limit, the 1.6 s sleep below leaves the session idle too long.
    LocalService service ({ "--session-idle-seconds", "1" });
    ASSERT_TRUE (service.start());

    // Offline addresses make sure only the service set by useAccountService is reached.
    OndalureAudioProcessor p { ondtest::offlineAddresses() };
    ondtest::useAccountService (p, service.url());
    ASSERT_TRUE (signIn (p, LocalService::demoEmail, LocalService::demoPassword));

    juce::Thread::sleep (1600);
    heartbeat (p);
    EXPECT_FALSE (p.signedIn()) << "the window shows the sign-in card again";
    // The service answered, so it counts as confirmed even though it refused the session; the
    // stored session is removed.
    EXPECT_TRUE (p.serviceConfirmed());
    EXPECT_TRUE (ondtest::storedSession().isEmpty());
    ondtest::clearSettings();
}

TEST_F (WithLocalService, SessionSurvivesHeartbeatsAndTheServiceGoingAway)
{
    OndalureAudioProcessor p { ondtest::offlineAddresses() };
    ondtest::useAccountService (p, service.url());

    // A wrong password fails and leaves the processor signed out.
    EXPECT_FALSE (signIn (p, LocalService::demoEmail, "wrong password"));
    EXPECT_FALSE (p.signedIn());

    ASSERT_TRUE (signIn (p, LocalService::demoEmail, LocalService::demoPassword));
    EXPECT_TRUE (p.signedIn());
    EXPECT_EQ (p.getAuthInfo().email, LocalService::demoEmail);
    const auto stored = ondtest::storedSession();
    EXPECT_TRUE (stored.isNotEmpty());

    for (int i = 0; i < 3; ++i)
    {
        heartbeat (p);
        EXPECT_TRUE (p.signedIn());
        EXPECT_TRUE (p.serviceConfirmed());
    }

    // With the service stopped the heartbeat gets no answer: the session and stored token are
    // kept, and only serviceConfirmed drops.
    service.stop();
    heartbeat (p);
    EXPECT_TRUE (p.signedIn()) << "an unreachable service signs nobody out";
    EXPECT_FALSE (p.serviceConfirmed());
    EXPECT_EQ (ondtest::storedSession(), stored);

    // Restarting on the same ports and data brings back the same service, which accepts the
    // session again.
    ASSERT_TRUE (service.start());
    heartbeat (p);
    EXPECT_TRUE (p.signedIn());
    EXPECT_TRUE (p.serviceConfirmed());

    // A new instance (the next time the host loads the plug-in) needs no password either.
    OndalureAudioProcessor next { ondtest::offlineAddresses() };
    ondtest::useAccountService (next, service.url());
    // The new instance picks up the session stored on disk without signing in.
    EXPECT_TRUE (next.holdsSession());
    heartbeat (next);
    EXPECT_TRUE (next.signedIn());

    // Logging out clears the stored session. p still holds its token in memory until its next
    // heartbeat is refused.
    next.logout();
    ondtest::settle (next);
    EXPECT_EQ (ondtest::storedSession(), "");

    heartbeat (p);
    EXPECT_FALSE (p.signedIn()) << "the signed-out session is refused with 401";
    EXPECT_TRUE (p.serviceConfirmed());
}

TEST_F (WithLocalService, AuthorisedJobRunsOnTheStemServer)
{
    OndalureAudioProcessor p { ondtest::offlineAddresses() };
    ondtest::useAccountService (p, service.url());
    ASSERT_TRUE (signIn (p, LocalService::demoEmail, LocalService::demoPassword));

    // Authorising a job returns the stem server's URL, kind "stem" and a job token.
    const auto auth = p.authorizeJobRetry ("vocal_probe");
    ASSERT_TRUE (auth.ok) << auth.error;
    EXPECT_EQ (auth.endpoint, service.stemUrl());
    EXPECT_EQ (auth.endpointKind, "stem");
    EXPECT_TRUE (auth.jobToken.isNotEmpty());
    EXPECT_EQ (auth.httpStatus, 200);

    ond::JobGuard guard;
    EXPECT_TRUE (ond::stemServerReachable (guard, auth.endpoint, ond::Clock::system()));

    const auto probe = ondtest::writeSineWav (juce::File::createTempFile (".wav"), 44100.0, 3.0);
    ond::StemJobPlan plan;
    plan.kind = "vocal_probe";
    plan.submitPath = "/detect_vocals";
    plan.probeHealth = true;
    // The plan polls every 1000 ms, up to 60 times.
    plan.pollIntervalMs = 1000;
    plan.pollLimit = 60;
    plan.unreachableText = "Stem server not reachable";
    plan.failureText = "vocal check failed";

    const auto outcome = ond::StemJob::run (p, guard, plan,
        [&probe] (const juce::URL& url, const ond::AuthClient::Authorized& a)
        {
            return ond::HttpForm { url }.withParameter ("job_token", a.jobToken).withFileToUpload ("file", probe, "audio/wav");
        },
        nullptr);

    // The job must finish as done, and its final status must carry a verdict.
    EXPECT_EQ (outcome.end, ond::StemJob::Outcome::End::done) << outcome.error;
    EXPECT_TRUE (outcome.status.hasProperty ("verdict"));
    probe.deleteFile();
}
