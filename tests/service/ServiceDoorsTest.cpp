// What a web page in the user's browser, or anyone else on this machine, can reach of the
// service: the test switches, the browser sign-in stand-in and idle sessions.

#include "ServiceTestHelpers.h"
#include "ServiceOptions.h"

#include <gtest/gtest.h>

namespace ondtest
{
namespace
{
// The demo account credentials that each service here is started with, except the one started with
// empty strings.
const std::string kEmail = "demo@ondalure.test", kPassword = "demo-password";
// Body for /admin/account that sets tier basic and 1 credit; the tests read the credits back to
// see whether it was applied.
const std::string kDowngrade = "{\"email\": \"demo@ondalure.test\", \"tier\": \"basic\", \"credits\": 1}";

juce::var heartbeat (httplib::Client& client, const std::string& session)
{
    // Returns only the parsed body; the session token is spliced into the JSON text without
    // escaping.
    return postJson (client, "/api/auth/heartbeat", "{\"session_token\": \"" + session + "\"}").body;
}

int statusOf (const httplib::Result& res)
{
    // 0 stands for no answer at all, so it never matches an expected HTTP status.
    return res ? res->status : 0;
}
} // namespace

TEST (ServiceDoors, TheTestSwitchesRefuseWhatAWebPageCanSend)
{
    ServiceProcess service { kEmail, kPassword };
    ASSERT_TRUE (service.isRunning());
    httplib::Client client ("127.0.0.1", service.port());
    const auto session = signIn (client, kEmail, kPassword);

    // Each refused case sends the downgrade body with a content type or Origin header that a
    // cross-site page request can carry, paired with the status expected.
    struct Case { const char* what; httplib::Headers headers; const char* contentType; int status; };
    const Case refused[] = {
        { "a form post", {}, "application/x-www-form-urlencoded", 415 },
        { "a text/plain post", {}, "text/plain", 415 },
        { "a multipart post (the server refuses the body itself)", {}, "multipart/form-data; boundary=x", 400 },
        { "JSON from another origin", { { "Origin", "http://pages.example" } }, "application/json", 403 },
        { "JSON from a null origin", { { "Origin", "null" } }, "application/json", 403 },
    };

    for (auto& c : refused)
    {
        const auto res = client.Post ("/admin/account", c.headers, kDowngrade, c.contentType);
        EXPECT_EQ (statusOf (res), c.status) << c.what;
    }

    // The account still shows tier max and 1000 credits, so none of the refused posts took effect.
    EXPECT_EQ (heartbeat (client, session)["tier"].toString(), "max") << "nothing changed";
    EXPECT_EQ ((int) heartbeat (client, session)["credits"], 1000);

    // A JSON content type carrying a charset parameter is accepted and applies the downgrade,
    // bringing the credits to 1.
    EXPECT_EQ (statusOf (client.Post ("/admin/account", kDowngrade, "application/json; charset=utf-8")), 200);
    EXPECT_EQ ((int) heartbeat (client, session)["credits"], 1);
}

TEST (ServiceDoors, WithoutTheTestOptionThereAreNoTestSwitches)
{
    // The fourth argument false leaves --test-switches off the command line.
    ServiceProcess service { kEmail, kPassword, {}, false };
    ASSERT_TRUE (service.isRunning());
    httplib::Client client ("127.0.0.1", service.port());

    // Each admin route then answers 404, and the credits are still 1000 afterwards.
    for (auto* path : { "/admin/switch", "/admin/reset", "/admin/account" })
        EXPECT_EQ (statusOf (client.Post (path, kDowngrade, "application/json")), 404) << path;

    const auto session = signIn (client, kEmail, kPassword);
    EXPECT_EQ ((int) heartbeat (client, session)["credits"], 1000);
}

TEST (ServiceDoors, BrowserSignInOnlyForTheNamedDemoAccountAndOnlyToTheListenerPorts)
{
    // Asks the browser sign-in start route for a redirect to `port` with a fixed state; 302 means
    // the redirect was issued.
    const auto start = [] (httplib::Client& client, int port)
    { return statusOf (client.Get ("/api/auth/google/start?port=" + std::to_string (port) + "&state=abc")); };

    {
        ServiceProcess service { kEmail, kPassword };
        ASSERT_TRUE (service.isRunning());
        httplib::Client client ("127.0.0.1", service.port());

        // 53680 and 53699 are accepted, while 53679 and 53700 just outside them, and other ports,
        // get 400.
        for (const auto port : { 53680, 53699 })
            EXPECT_EQ (start (client, port), 302) << port;
        for (const auto port : { 1024, 8000, 53679, 53700, 65535 })
            EXPECT_EQ (start (client, port), 400) << port;
    }

    // Empty email and password start the service with no demo account, and then the start route
    // answers 404.
    ServiceProcess withoutDemo { "", "" };
    ASSERT_TRUE (withoutDemo.isRunning());
    httplib::Client client ("127.0.0.1", withoutDemo.port());
    EXPECT_EQ (start (client, 53685), 404) << "no account is handed out";
}

TEST (ServiceDoors, ASessionEndsWhenLeftIdleAndHeartbeatsKeepItAlive)
{
    // Sessions expire after 1 s without use.
    ServiceProcess service { kEmail, kPassword, { "--session-idle-seconds", "1" } };
    ASSERT_TRUE (service.isRunning());
    httplib::Client client ("127.0.0.1", service.port());

    const auto kept = signIn (client, kEmail, kPassword);
    const auto idle = signIn (client, kEmail, kPassword);
    ASSERT_FALSE (kept.empty());

    // Six heartbeats at 300 ms intervals keep `kept` in use well inside the 1 s limit, while
    // `idle` goes unused for 1.8 s.
    for (int i = 0; i < 6; ++i)
    {
        juce::Thread::sleep (300);
        EXPECT_EQ (postJson (client, "/api/auth/heartbeat", "{\"session_token\": \"" + kept + "\"}").status, 200) << i;
    }

    // `idle` has not been used for 1.8 s.
    const auto beat = postJson (client, "/api/auth/heartbeat", "{\"session_token\": \"" + idle + "\"}");
    EXPECT_EQ (beat.status, 401);
    EXPECT_EQ (beat.body["error"].toString(), "session invalid");
    // The expired session can no longer authorise a job, while the kept one still can.
    EXPECT_EQ (authorise (client, idle, "generate").status, 401);
    EXPECT_EQ (authorise (client, kept, "generate").status, 200);
}
} // namespace ondtest

TEST (ServiceOptions, TheStemHostNamesThisMachineOnly)
{
    // Each --stem-host value with whether parsing accepts it and the URL then formed from host and
    // stem port; no port is given, so 8001 comes from the options.
    const struct { const char* value; bool accepted; const char* url; } cases[] = {
        { "127.0.0.1", true, "http://127.0.0.1:8001" },
        { "localhost", true, "http://localhost:8001" },
        { "example.com", false, nullptr },
        { "10.0.0.2", false, nullptr },
    };

    for (const auto& c : cases)
    {
        const char* argv[] = { "ondalure-service", "--stem-host", c.value };
        ond::service::ServiceOptions options;
        std::string error;
        // argc is 3: the program name, the flag and its value.
        EXPECT_EQ (ond::service::ServiceOptions::parse (3, argv, options, error), c.accepted) << c.value;

        // Accepted hosts set stemHost as given; refused ones give "bad --stem-host: " followed by
        // the value.
        if (c.accepted)
            EXPECT_EQ ("http://" + options.stemHost + ":" + std::to_string (options.stemPort), c.url);
        else
            EXPECT_EQ (error, std::string ("bad --stem-host: ") + c.value);
    }
}

TEST (ServiceOptions, WithTheRequestLogEachAnswerIsALineWithItsTimesOnTheMonotonicClock)
{
    // Runs once with --log-requests and once without, each against its own service and data
    // folder.
    for (const auto logged : { true, false })
    {
        ondtest::ServiceProcess service ("demo@ondalure.test", "demo-password",
                                         logged ? juce::StringArray { "--log-requests" } : juce::StringArray {});
        ASSERT_TRUE (service.isRunning());

        // Read on the same hi-res millisecond counter that the logged times are compared against
        // below.
        const auto before = juce::Time::getMillisecondCounterHiRes();
        httplib::Client stems ("127.0.0.1", service.stemPort());
        const auto health = stems.Get ("/health");
        ASSERT_TRUE (health);

        // The line is written once the answer is: it may follow the client's read by a moment.
        juce::StringArray answered;
        const auto deadline = before + 5000.0;

        // With logging, polls service.log every 10 ms for up to 5 s until a line starting "request
        // " appears; without it, reads once after 250 ms and stops.
        while (answered.isEmpty() && juce::Time::getMillisecondCounterHiRes() < deadline)
        {
            juce::Thread::sleep (logged ? 10 : 250);
            juce::StringArray lines;
            lines.addLines (service.dataFolder().getChildFile ("service.log").loadFileAsString());

            for (const auto& line : lines)
                if (line.startsWith ("request "))
                    answered.add (line);

            if (! logged)
                break;
        }

        const auto seen = juce::Time::getMillisecondCounterHiRes();

        if (! logged)
        {
            EXPECT_TRUE (answered.isEmpty()) << answered.joinIntoString ("\n");
            continue;
        }

        ASSERT_EQ (answered.size(), 1) << answered.joinIntoString ("\n");
        // The line splits on spaces into six words: "request", arrival time, answer time, method,
        // path and status.
        const auto words = juce::StringArray::fromTokens (answered[0], " ", "");
        ASSERT_EQ (words.size(), 6) << answered[0];
        EXPECT_EQ (words[3] + " " + words[4] + " " + words[5], "GET /health " + juce::String (health->status));

        // The times are on the client's clock: the request arrived after it was sent and was
        // answered before its line was read.
        const auto arrived = words[1].getDoubleValue(), answeredMs = words[2].getDoubleValue();
        EXPECT_LE (before, arrived);
        EXPECT_LE (arrived, answeredMs);
        // The answer time cannot be later than the moment the test read the line.
        EXPECT_LE (answeredMs, seen);
    }
}
