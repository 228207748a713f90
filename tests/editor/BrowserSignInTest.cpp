/*
 * Tests the browser sign-in in two layers. The first is its pure helpers: parameter extraction,
 * the decision table, the answer page, the state token and the start address, each checked against
 * fixed values. The second is the listener's run(), which ListenerRun drives on its own thread.
 * ListenerRun's recording opener captures the start page, and the tests read from it the port to
 * connect to and the state to echo back. Its destructor sets the shared cancel flag and joins the
 * thread, so every test ends with the listener stopped.
 */
#include "editor/BrowserLauncher.h"
#include "editor/BrowserSignIn.h"

#include "BrowserClient.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <thread>

using ond::BrowserSignIn;

TEST (BrowserSignInParameter, TakesTheValueVerbatimUpToSpaceOrAmpersand)
{
    struct Case { const char* line; const char* name; const char* value; };

    // The value stops at a space or '&' and is not percent-decoded (tok%2Fx stays as is). The
    // value runs to the end of the line when nothing follows. The name must match whole, so
    // "mystate" does not count as "state". A missing or empty parameter gives "".
    for (auto c : { Case { "GET /cb?state=ab12&session=tok HTTP/1.1", "state", "ab12" },
                    Case { "GET /cb?state=ab12&session=tok HTTP/1.1", "session", "tok" },
                    Case { "GET /?session=tok%2Fx&state=s1 HTTP/1.1", "session", "tok%2Fx" },
                    Case { "GET /?session=tok&state=s1", "state", "s1" },
                    Case { "GET /?state=s1 HTTP/1.1", "session", "" },
                    Case { "GET /?state=&session=t HTTP/1.1", "state", "" },
                    Case { "POST /x?mystate=no&state=yes HTTP/1.1", "state", "yes" },
                    Case { "GET /favicon.ico HTTP/1.1", "state", "" } })
        EXPECT_EQ (BrowserSignIn::parameter (c.line, c.name), c.value) << c.line << " / " << c.name;
}

TEST (BrowserSignInDecide, FollowsTheDecisionTableInOrder)
{
    struct Case { const char* request; bool ok; const char* session; const char* error; const char* heading; const char* text; };

    const char* signedIn = "Signed in to ondalure &#10003;";
    const char* failed = "Sign-in failed";

    // The order is as follows. An error parameter wins even over a wrong state or a present
    // session. Otherwise a state other than "S" (including none, as for /favicon.ico) fails the
    // security check. Only then does an empty or missing session count as no session.
    for (auto c : {
             Case { "GET /?state=S&session=tok HTTP/1.1\r\nHost: x\r\n\r\n", true, "tok", "", signedIn,
                    "You can close this tab and return to the plugin." },
             Case { "GET /?session=a%20b&state=S HTTP/1.1\r\n", true, "a%20b", "", signedIn,
                    "You can close this tab and return to the plugin." },
             Case { "GET /?state=S&error=denied&session=tok HTTP/1.1\r\n", false, "", "Google sign-in failed: denied",
                    failed, "You can close this tab." },
             Case { "GET /?state=WRONG&error=x HTTP/1.1\r\n", false, "", "Google sign-in failed: x", failed,
                    "You can close this tab." },
             Case { "GET /?state=WRONG&session=tok HTTP/1.1\r\n", false, "", "Security check failed, please retry",
                    failed, "Security check failed. Close this tab and retry." },
             Case { "GET /favicon.ico HTTP/1.1\r\n", false, "", "Security check failed, please retry", failed,
                    "Security check failed. Close this tab and retry." },
             Case { "GET /?state=S&session= HTTP/1.1\r\n", false, "", "No session received, please retry", failed,
                    "No session received. Close this tab and retry." },
             Case { "GET /?state=S HTTP/1.1\r\n", false, "", "No session received, please retry", failed,
                    "No session received. Close this tab and retry." },
             // Only the request line counts: parameters in later lines are ignored.
             Case { "GET / HTTP/1.1\r\nX: ?state=S&session=tok\r\n", false, "", "Security check failed, please retry",
                    failed, "Security check failed. Close this tab and retry." } })
    {
        // The expected state is "S" for every case.
        const auto answer = BrowserSignIn::decide (c.request, "S");
        EXPECT_EQ (answer.outcome.ok, c.ok) << c.request;
        EXPECT_EQ (answer.outcome.session, c.session) << c.request;
        EXPECT_EQ (answer.outcome.error, c.error) << c.request;
        EXPECT_EQ (answer.heading, c.heading) << c.request;
        EXPECT_EQ (answer.text, c.text) << c.request;
    }
}

TEST (BrowserSignInResponse, IsTheAnswerPageByteForByte)
{
    // Content-Length must count the UTF-8 bytes of this body, which is why the expected header is
    // built from getNumBytesAsUTF8().
    const juce::String body =
        "<!doctype html><meta charset=utf-8><title>ondalure</title><body style='font-family:-apple-system,Segoe UI,"
        "sans-serif;background:#0e2a33;color:#eaf6f8;display:flex;height:100vh;align-items:center;justify-content:"
        "center;margin:0'><div style='text-align:center'><h2>Sign-in failed</h2><p>You can close this tab.</p></div>";

    EXPECT_EQ (BrowserSignIn::response ("Sign-in failed", "You can close this tab."),
               "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: "
                   + juce::String ((int) body.getNumBytesAsUTF8()) + "\r\n\r\n" + body);
}

TEST (BrowserSignInState, Is32FreshLowerCaseHexDigits)
{
    juce::StringArray seen;

    // Across 50 calls each token is 32 lowercase hex characters, and none repeats an earlier one.
    for (int i = 0; i < 50; ++i)
    {
        const auto state = BrowserSignIn::makeState();
        EXPECT_EQ (state.length(), 32);
        EXPECT_TRUE (state.containsOnly ("0123456789abcdef")) << state;
        EXPECT_FALSE (seen.contains (state));
        seen.add (state);
    }
}

TEST (BrowserSignInStartUrl, CarriesPortAndState)
{
    EXPECT_EQ (BrowserSignIn::startUrl ("http://127.0.0.1:8000", 53685, "00ff"),
               "http://127.0.0.1:8000/api/auth/google/start?port=53685&state=00ff");
}

//==============================================================================
namespace
{
/** One run of the listener on its own thread; the browser is replaced by a recorder of
    the page it is asked to open, and the test plays the browser with a client socket.
*/
class ListenerRun
{
public:
    explicit ListenerRun (BrowserSignIn::Timing timing = BrowserSignIn::Timing())
    {
        // The opener is installed before the thread starts, so the start page that run() opens is
        // always caught.
        ond::BrowserLauncher::setOpener ([this] (const juce::String& url)
        {
            opened = url;
            return true;
        });

        thread = std::thread ([this, timing]
        {
            // The result is written before the atomic `finished` is set. The test thread reads
            // `result` only after it sees `finished`.
            result = BrowserSignIn::run ("http://127.0.0.1:8000", cancel, timing);
            finished = true;
        });
    }

    ~ListenerRun()
    {
        // Cancelling before the join lets a test end without ever sending a callback. Otherwise
        // the join could wait out the listener's whole timeout.
        cancel->store (true);
        thread.join();
        // The opener is removed only after the join, when run() can no longer call the recorder
        // that points at this object.
        ond::BrowserLauncher::setOpener ({});
    }

    /** Waits until the browser was asked to open the start page; returns the port in it. */
    int waitForBrowser()
    {
        EXPECT_TRUE (ondtest::runMessageLoopUntil ([this] { return opened.isNotEmpty(); }));
        // The start address ends with "&state=...", so "port" is read up to that '&'. The state is
        // read to the end of the string, as in the helper's no-space case.
        return BrowserSignIn::parameter (opened, "port").getIntValue();
    }

    juce::String state() const { return BrowserSignIn::parameter (opened, "state"); }

    // The call gives no value when run() returned none, for example after a cancel.
    std::optional<BrowserSignIn::Outcome> waitForResult (int timeoutMs = 10000)
    {
        EXPECT_TRUE (ondtest::runMessageLoopUntil ([this] { return finished.load(); }, timeoutMs));
        return result;
    }

    // The flag is held through a shared pointer, so run() and the test see the same flag.
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>> (false);
    std::atomic<bool> finished { false };
    juce::String opened;

private:
    std::optional<BrowserSignIn::Outcome> result;
    std::thread thread;
};
} // namespace

TEST (BrowserSignInListener, SignsInWithAMatchingCallbackAndAnswersThePage)
{
    // The port is computed before the listener starts, so it is the one the listener should take,
    // provided nothing else claims it in between.
    const auto expectedPort = ondtest::firstFreeSignInPort();
    ListenerRun run;
    const auto port = run.waitForBrowser();

    EXPECT_EQ (port, expectedPort);
    EXPECT_TRUE (run.opened.startsWith ("http://127.0.0.1:8000/api/auth/google/start?port="
                                        + juce::String (expectedPort) + "&state="));
    EXPECT_EQ (run.state().length(), 32);

    const auto page = ondtest::browse (port, { "GET /callback?state=" + run.state() + "&session=tok123 HTTP/1.1\r\nHost: x\r\n\r\n" });
    const auto outcome = run.waitForResult();

    ASSERT_TRUE (outcome.has_value());
    EXPECT_TRUE (outcome->ok);
    EXPECT_EQ (outcome->session, "tok123");
    EXPECT_EQ (page, BrowserSignIn::response ("Signed in to ondalure &#10003;",
                                              "You can close this tab and return to the plugin."));
}

TEST (BrowserSignInListener, ReadsARequestArrivingInTwoSegments)
{
    ListenerRun run;
    const auto port = run.waitForBrowser();

    // The request is split inside "state" with a 100 ms gap. The listener must join both segments
    // before it judges the request line.
    ondtest::browse (port, { "GET /?session=abc&sta", "te=" + run.state() + " HTTP/1.1\r\n\r\n" }, 100);
    const auto outcome = run.waitForResult();

    ASSERT_TRUE (outcome.has_value());
    EXPECT_TRUE (outcome->ok);
    EXPECT_EQ (outcome->session, "abc");
}

TEST (BrowserSignInListener, JudgesAnEndlessFirstLineOnWhatArrived)
{
    ListenerRun run;
    const auto port = run.waitForBrowser();

    // The listener stops reading at 16 000 characters and closes with data unread, so the
    // client may see a reset instead of the page; the judgement is what counts.
    ondtest::browse (port, { "GET /?session=abc&state=" + run.state() + "&pad=" + juce::String::repeatedString ("a", 40000) });
    const auto outcome = run.waitForResult();

    ASSERT_TRUE (outcome.has_value());
    EXPECT_TRUE (outcome->ok);
    EXPECT_EQ (outcome->session, "abc");
}

TEST (BrowserSignInListener, AStrayFirstRequestFailsTheSecurityCheck)
{
    ListenerRun run;
    const auto port = run.waitForBrowser();

    // The first request is judged on its own. A stray one ends the run with a failure instead of
    // waiting for the real callback.
    const auto page = ondtest::browse (port, { "GET /favicon.ico HTTP/1.1\r\n\r\n" });
    const auto outcome = run.waitForResult();

    ASSERT_TRUE (outcome.has_value());
    EXPECT_FALSE (outcome->ok);
    EXPECT_EQ (outcome->error, "Security check failed, please retry");
    EXPECT_TRUE (page.contains ("<h2>Sign-in failed</h2><p>Security check failed. Close this tab and retry.</p>"));
}

TEST (BrowserSignInListener, SkipsPortsTakenByOtherPrograms)
{
    juce::OwnedArray<juce::StreamingSocket> taken;

    // The test holds 53680 to 53684, so the expected port is the first free one from 53685 on.
    ondtest::takeSignInPorts (taken, 53680, 53684);
    const auto expectedPort = ondtest::firstFreeSignInPort (53685);

    ListenerRun run;
    EXPECT_EQ (run.waitForBrowser(), expectedPort);
    EXPECT_EQ (BrowserSignIn::parameter (run.opened, "port"), juce::String (expectedPort));
}

TEST (BrowserSignInListener, FailsWhenEveryPortIsTaken)
{
    juce::OwnedArray<juce::StreamingSocket> taken;

    // Every port of the listener's range is held, so run() fails before it opens any page.
    ondtest::takeSignInPorts (taken, BrowserSignIn::firstPort, BrowserSignIn::lastPort);

    ListenerRun run;
    const auto outcome = run.waitForResult();

    ASSERT_TRUE (outcome.has_value());
    EXPECT_EQ (outcome->error, "Could not open a local port for sign-in");
    EXPECT_TRUE (run.opened.isEmpty());
}

TEST (BrowserSignInListener, TimesOutAndReleasesThePort)
{
    BrowserSignIn::Timing timing;
    // The 900 ms overall wait makes the timeout arrive without a request.
    timing.overallWaitMs = 900.0;

    ListenerRun run (timing);
    const auto port = run.waitForBrowser();
    const auto outcome = run.waitForResult();

    ASSERT_TRUE (outcome.has_value());
    EXPECT_FALSE (outcome->ok);
    EXPECT_EQ (outcome->error, "Google sign-in timed out, please retry");

    // Listening on the same port again succeeds only if the listener closed its socket after the
    // timeout.
    juce::StreamingSocket again;
    EXPECT_TRUE (again.createListener (port, "127.0.0.1"));
}

TEST (BrowserSignInListener, CancelledWhileWaitingEndsWithoutAnOutcome)
{
    ListenerRun run;
    const auto port = run.waitForBrowser();

    // A cancel while waiting yields no outcome. The failed connect afterwards shows the listener
    // no longer accepts on its port.
    run.cancel->store (true);
    EXPECT_FALSE (run.waitForResult().has_value());

    juce::StreamingSocket client;
    EXPECT_FALSE (client.connect ("127.0.0.1", port, 500));
}
