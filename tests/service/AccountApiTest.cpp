/*
 * Checks the account service's HTTP API against one service process shared by the suite and
 * started with the demo credentials. Before each test the admin routes reset the service and give
 * the demo account tier max with 1000 credits, so a test may change tier or credits without
 * affecting the others. The tests cover sign-in answers and refusals, heartbeat until logout, job
 * authorisation holding credits and refunding them on cancel, refusal statuses including one-shot
 * failure switches, and concurrent authorisations that must not overspend.
 */
#include "ServiceTestHelpers.h"

#include <gtest/gtest.h>

#include <thread>

namespace ondtest
{
namespace
{
const std::string kEmail = "demo@ondalure.test", kPassword = "demo-password";

class AccountApiTest : public ::testing::Test
{
protected:
    // The process exists before any fixture is built, which the client member's initializer relies
    // on.
    static void SetUpTestSuite() { service = new ServiceProcess (kEmail, kPassword); }
    static void TearDownTestSuite() { delete service; }

    void SetUp() override
    {
        // If the process has died, the test stops here before posting anything.
        ASSERT_TRUE (service->isRunning());
        postJson (client, "/admin/reset", "{}");
        postJson (client, "/admin/account", "{\"email\": \"" + kEmail + "\", \"tier\": \"max\", \"credits\": 1000}");
    }

    static ServiceProcess* service;
    httplib::Client client { "127.0.0.1", service->port() };
};

ServiceProcess* AccountApiTest::service = nullptr;

TEST_F (AccountApiTest, SignInAnswersTheSessionAndEveryAccountMember)
{
    const auto answer = postJson (client, "/api/auth/login",
                                  "{\"email\": \"" + kEmail + "\", \"password\": \"" + kPassword
                                      + "\", \"machine_id\": \"x\", \"plugin_version\": \"2.4.17\"}");
    ASSERT_EQ (answer.status, 200);
    const auto& b = answer.body;
    EXPECT_TRUE ((bool) b["ok"]);
    EXPECT_EQ (b["session_token"].toString().length(), 64);
    EXPECT_EQ (b["email"].toString(), juce::String (kEmail));
    EXPECT_EQ (b["tier"].toString(), "max");
    EXPECT_EQ (b["tier_label"].toString(), "Max");
    EXPECT_EQ ((int) b["credits"], 1000);
    EXPECT_EQ ((int) b["available_credits"], 1000);
    // Expected for tier max: a generate job costs 10 credits and a local stem costs none.
    EXPECT_TRUE (b["limits"]["instruments"].isArray());
    EXPECT_EQ ((int) b["limits"]["max_parts"], 20);
    EXPECT_TRUE ((bool) b["limits"]["suno_stem"]);
    EXPECT_TRUE ((bool) b["limits"]["local_stem"]);
    EXPECT_EQ ((int) b["costs"]["generate"], 10);
    EXPECT_EQ ((int) b["costs"]["stem_suno"], 50);
    EXPECT_EQ ((int) b["costs"]["stem_local"], 0);
}

TEST_F (AccountApiTest, SignInRefusals)
{
    struct Case { const char* body; int status; };
    // A wrong password or unknown email gives 401. A missing password, wrong member types,
    // non-JSON or a non-object body gives 400. Every refusal must still carry ok false and an
    // error text.
    const Case cases[] = {
        { "{\"email\": \"demo@ondalure.test\", \"password\": \"wrong\"}", 401 },
        { "{\"email\": \"nobody@ondalure.test\", \"password\": \"demo-password\"}", 401 },
        { "{\"email\": \"demo@ondalure.test\"}", 400 },
        { "{\"email\": 5, \"password\": []}", 400 },
        { "not json", 400 },
        { "[1, 2]", 400 },
    };

    for (auto& c : cases)
    {
        const auto answer = postJson (client, "/api/auth/login", c.body);
        EXPECT_EQ (answer.status, c.status) << c.body;
        EXPECT_FALSE ((bool) answer.body["ok"]) << c.body;
        EXPECT_TRUE (answer.body["error"].toString().isNotEmpty()) << c.body;
    }
}

TEST_F (AccountApiTest, HeartbeatKeepsTheSessionUntilLogout)
{
    const auto session = signIn (client, kEmail, kPassword);
    ASSERT_FALSE (session.empty());

    const auto beat = postJson (client, "/api/auth/heartbeat", "{\"session_token\": \"" + session + "\"}");
    EXPECT_EQ (beat.status, 200);
    EXPECT_TRUE ((bool) beat.body["ok"]);
    EXPECT_EQ (beat.body["email"].toString(), juce::String (kEmail));

    // After logout the same token gets 401 "session invalid", and a heartbeat without a token is
    // refused too.
    EXPECT_EQ (postJson (client, "/api/auth/logout", "{\"session_token\": \"" + session + "\"}").status, 200);

    const auto after = postJson (client, "/api/auth/heartbeat", "{\"session_token\": \"" + session + "\"}");
    EXPECT_EQ (after.status, 401);
    EXPECT_EQ (after.body["error"].toString(), "session invalid");
    EXPECT_EQ (postJson (client, "/api/auth/heartbeat", "{}").status, 401);
}

TEST_F (AccountApiTest, AuthorisationHandsOutTheEncryptedStemServerAndHoldsCredits)
{
    const auto session = signIn (client, kEmail, kPassword);
    const auto auth = authorise (client, session, "generate");

    EXPECT_EQ (auth.status, 200);
    EXPECT_EQ (auth.cost, 10);
    EXPECT_EQ (auth.jobToken.size(), 64u);
    EXPECT_EQ (auth.endpoint, service->stemUrl());
    EXPECT_EQ (auth.endpointKind, "suno");
    EXPECT_EQ (authorise (client, session, "vocal_probe").endpointKind, "stem");

    // Authorising holds the cost rather than spending it: credits stay 1000 while available drops
    // to 990.
    const auto beat = postJson (client, "/api/auth/heartbeat", "{\"session_token\": \"" + session + "\"}");
    EXPECT_EQ ((int) beat.body["credits"], 1000);
    EXPECT_EQ ((int) beat.body["available_credits"], 990);

    // Cancelling gives the credits back, once.
    const auto cancelBody = "{\"session_token\": \"" + session + "\", \"job_token\": \"" + auth.jobToken + "\"}";
    EXPECT_EQ (postJson (client, "/api/job/cancel", cancelBody).status, 200);
    // The second cancel finds no job and returns 404, so the refund happens only once.
    EXPECT_EQ (postJson (client, "/api/job/cancel", cancelBody).status, 404);
    const auto refunded = postJson (client, "/api/auth/heartbeat", "{\"session_token\": \"" + session + "\"}");
    EXPECT_EQ ((int) refunded.body["available_credits"], 1000);
}

TEST_F (AccountApiTest, AuthorisationRefusals)
{
    const auto session = signIn (client, kEmail, kPassword);

    // With 5 credits a generate job costing 10 is refused with 402, while the free vocal probe
    // still passes.
    postJson (client, "/admin/account", "{\"email\": \"" + kEmail + "\", \"tier\": \"max\", \"credits\": 5}");
    auto auth = authorise (client, session, "generate");
    EXPECT_EQ (auth.status, 402);
    EXPECT_EQ (auth.error, "insufficient credits");
    EXPECT_TRUE (auth.jobToken.empty());
    EXPECT_EQ (authorise (client, session, "vocal_probe").status, 200) << "free jobs still run";

    // On tier basic this stem job is forbidden (403). An unknown job kind gives 400 and an unknown
    // session gives 401.
    postJson (client, "/admin/account", "{\"email\": \"" + kEmail + "\", \"tier\": \"basic\", \"credits\": 1000}");
    EXPECT_EQ (authorise (client, session, "stem_suno").status, 403);
    EXPECT_EQ (authorise (client, session, "painting").status, 400);
    EXPECT_EQ (authorise (client, "no-such-session", "generate").status, 401);

    // An armed switch fails only the next matching request; the one after it is granted again.
    armSwitch (client, "generate", "refuse_credits");
    auth = authorise (client, session, "generate");
    EXPECT_EQ (auth.status, 402);
    EXPECT_EQ (auth.error, "insufficient credits");
    EXPECT_EQ (authorise (client, session, "generate").status, 200) << "a switch fires once";

    armSwitch (client, "generate", "refuse_forbidden");
    EXPECT_EQ (authorise (client, session, "generate").status, 403);
}

TEST_F (AccountApiTest, ConcurrentAuthorisationsNeverOverspend)
{
    // 100 credits at 10 each allow exactly 10 grants out of 8 threads × 4 = 32 requests. The other
    // 22 must be 402; any other status fails the test.
    postJson (client, "/admin/account", "{\"email\": \"" + kEmail + "\", \"tier\": \"max\", \"credits\": 100}");
    const auto session = signIn (client, kEmail, kPassword);
    std::atomic<int> granted { 0 };
    std::vector<std::thread> threads;

    for (int t = 0; t < 8; ++t)
        threads.emplace_back ([&]
        {
            // Each thread uses its own client, so the requests reach the service concurrently.
            httplib::Client own ("127.0.0.1", service->port());
            for (int i = 0; i < 4; ++i)
            {
                const auto a = authorise (own, session, "generate");
                if (a.status == 200)
                    ++granted;
                else if (a.status != 402)
                    ADD_FAILURE() << "status " << a.status << " " << a.error;
            }
        });

    for (auto& t : threads)
        t.join();

    // Exactly 10 grants with 0 left shows that holds neither overspend nor leak credits under
    // contention.
    EXPECT_EQ (granted.load(), 10);
    const auto beat = postJson (client, "/api/auth/heartbeat", "{\"session_token\": \"" + session + "\"}");
    EXPECT_EQ ((int) beat.body["available_credits"], 0);
}
} // namespace
} // namespace ondtest
