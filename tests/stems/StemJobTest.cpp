/*
 * Drives the generic stem job runner against one scripted peer that acts as both the account
 * service and the stem server. The fixture authorises with an encrypted endpoint pointing back at
 * that peer and answers job cancellation and health checks. Each test then scripts the submit and
 * status paths and checks how the outcome ends. The checks cover how many times each path was hit,
 * how many 100 ms fake-clock steps were slept, and whether the authorised job was cancelled.
 */
#include "stems/StemJob.h"

#include "FakeJobHost.h"
#include "ScriptedPeer.h"
#include "TestCipher.h"

#include <gtest/gtest.h>

using ondtest::ScriptedPeer;
using Outcome = ond::StemJob::Outcome;

namespace
{
// Session token that the fake host is built with and that the endpoint is encrypted against, so
// the runner can decrypt the endpoint it is handed.
const juce::String kToken = "tok-session";

/** One peer plays the account service and the stem server; a job host signed in to it. */
struct StemJobFixture : ::testing::Test
{
    StemJobFixture()
    {
        // The endpoint handed out is the peer itself, so the probe, submit and status requests
        // come back to the same scripted server the test inspects.
        authorizeWithEndpoint (service.url());
        service.reply ("/api/job/cancel", 200, R"({"ok": true})");
        service.reply ("/health", 200, "ok", "text/plain");
    }

    void authorizeWithEndpoint (const juce::String& endpoint)
    {
        // The authorisation reply carries the stem endpoint only in encrypted form; a later call
        // replaces the reply, which is how tests switch the endpoint to a closed port before
        // running.
        const auto enc = ondtest::encryptEndpoint (R"({"url": ")" + endpoint + R"(", "endpoint_kind": "local"})", kToken);
        service.reply ("/api/job/authorize", 200, (R"({"ok": true, "job_token": "jt-1", "cost": 0, "endpoint_enc": ")" + enc + "\"}").toStdString());
    }

    // Builds each submission as a form holding the job token from the authorisation, and records
    // every status the runner hands back in statuses. An empty jobId means the runner submits a
    // new job rather than resuming one.
    Outcome run (const ond::StemJobPlan& plan, const juce::String& jobId = {})
    {
        const auto form = [] (const juce::URL& url, const ond::AuthClient::Authorized& auth)
        {
            return ond::HttpForm { url }.withParameter ("job_token", auth.jobToken).withParameter ("style", "Funk");
        };

        // The status callback returns false after recording; AuthoriseProbeSubmitAndPollToTheEnd
        // sees two statuses for two status answers.
        return ond::StemJob::run (host, guard, plan, form, [this] (const juce::var& s) { statuses.add (s); return false; }, jobId);
    }

    // Plan shared by most tests: probe health first, then poll once a second up to 300 times, with
    // fixed texts for an unreachable server and for a failure without a server-given reason.
    static ond::StemJobPlan vocalCheck()
    {
        ond::StemJobPlan plan;
        plan.kind = "vocal_probe";
        plan.submitPath = "/detect_vocals";
        plan.probeHealth = true;
        plan.pollIntervalMs = 1000;
        plan.pollLimit = 300;
        plan.unreachableText = "Stem server not reachable";
        plan.failureText = "vocal check failed";
        return plan;
    }

    ScriptedPeer service;
    ondtest::FakeClock clock;
    // The host takes its time from the fake clock, so waits cost no real time and are counted as
    // sleeps.
    ondtest::FakeJobHost host { clock, service.url(), kToken };
    ond::JobGuard guard;
    juce::Array<juce::var> statuses;
};

// Serves the answers in order, one per request, and repeats the last answer for every later
// request. The counter is shared and atomic because the handler is copied into the server and may
// run on its threads.
void answerStates (ScriptedPeer& server, const std::string& path, std::vector<std::string> answers)
{
    auto calls = std::make_shared<std::atomic<size_t>> (0);
    server.on (path, [calls, answers] (const httplib::Request&, httplib::Response& res)
    {
        // Clamping to the last index is what makes the final answer stick, e.g. three calls with
        // two answers give indexes 0, 1, 1.
        const auto i = std::min (calls->fetch_add (1), answers.size() - 1);
        res.set_content (answers[i], "application/json");
    });
}
} // namespace

TEST_F (StemJobFixture, AuthoriseProbeSubmitAndPollToTheEnd)
{
    service.reply ("/detect_vocals", 200, R"({"job_id": "j1"})");
    answerStates (service, "/status/j1", { R"({"state": "running", "progress": 0.5})",
                                           R"({"state": "done", "verdict": "VOCAL_ONLY"})" });

    const auto outcome = run (vocalCheck());

    EXPECT_EQ (outcome.end, Outcome::End::done);
    EXPECT_EQ (outcome.jobId, "j1");
    EXPECT_EQ (outcome.auth.endpoint, service.url());
    EXPECT_EQ (outcome.status["verdict"].toString(), "VOCAL_ONLY");
    EXPECT_EQ (statuses.size(), 2);
    EXPECT_EQ (service.hits ("/health"), 1);
    EXPECT_EQ (service.hits ("/status/j1"), 2);
    // Two polls at 1000 ms each, both sleeping before their request, make 2 × 10 = 20 steps; the
    // healthy probe adds none.
    EXPECT_EQ (clock.sleeps.load(), 20) << "each poll sleeps its 1 s first, in 100 ms steps";
    EXPECT_EQ (service.hits ("/api/job/cancel"), 0);
}

// Each case is a submit answer that gives no usable job id; the credits reserved by authorisation
// are handed back by cancelling with the same job token. A server "detail" becomes the error,
// otherwise the plan's failure text is used.
TEST_F (StemJobFixture, RefusedSubmissionCancelsTheAuthorisedJob)
{
    const struct { const char* name; std::string body; const char* error; } cases[] = {
        { "not JSON", "<html>oops</html>", "vocal check failed" },
        { "no job_id", R"({"detail": "file too long"})", "file too long" },
        { "empty job_id", R"({"job_id": ""})", "vocal check failed" },
    };

    for (const auto& c : cases)
    {
        // Cancels are counted relative to the previous case, because the fixture's peer lives
        // across all three runs.
        const auto cancels = service.hits ("/api/job/cancel");
        service.reply ("/detect_vocals", 200, c.body);

        const auto outcome = run (vocalCheck());
        EXPECT_EQ (outcome.end, Outcome::End::failed) << c.name;
        EXPECT_EQ (outcome.error, juce::String (c.error)) << c.name;
        EXPECT_EQ (service.hits ("/api/job/cancel"), cancels + 1) << c.name;
        EXPECT_EQ (service.lastJson ("/api/job/cancel")["job_token"].toString(), "jt-1");
    }
}

// A refused authorisation keeps its HTTP status and server error and stops before anything is
// submitted.
TEST_F (StemJobFixture, RefusedAuthorisationKeepsItsStatus)
{
    service.reply ("/api/job/authorize", 402, R"({"error": "Insufficient credits"})");

    const auto outcome = run (vocalCheck());
    EXPECT_EQ (outcome.end, Outcome::End::failed);
    EXPECT_EQ (outcome.error, "Insufficient credits");
    EXPECT_EQ (outcome.httpStatus, 402);
    EXPECT_EQ (service.hits ("/detect_vocals"), 0);
}

// When the health probe never connects, the job fails with the plan's unreachable text and nothing
// is cancelled.
TEST_F (StemJobFixture, UnreachableStemServerIsNotCancelled)
{
    authorizeWithEndpoint (ondtest::closedPortUrl());

    const auto outcome = run (vocalCheck());
    EXPECT_EQ (outcome.end, Outcome::End::failed);
    EXPECT_EQ (outcome.error, "Stem server not reachable");
    EXPECT_EQ (service.hits ("/api/job/cancel"), 0);
}

TEST_F (StemJobFixture, ClosingTheWindowBeforeSubmittingGivesTheCreditsBack)
{
    authorizeWithEndpoint (ondtest::closedPortUrl());
    // The window is closed during the third probe step, before submission, so the run ends quietly
    // after three sleeps and the authorised job is cancelled once.
    clock.onSleep = [this] (int n) { if (n == 3) guard.cancel(); };

    const auto outcome = run (vocalCheck());
    EXPECT_EQ (outcome.end, Outcome::End::quiet);
    EXPECT_EQ (clock.sleeps.load(), 3);
    EXPECT_EQ (service.hits ("/api/job/cancel"), 1);
}

TEST_F (StemJobFixture, ClosingTheWindowEndsPollingWithinOneStep)
{
    service.reply ("/detect_vocals", 200, R"({"job_id": "j1"})");
    service.reply ("/status/j1", 200, R"({"state": "running"})");
    // Step 35 falls in the fourth poll's wait; the run stops at that step with no further sleeps,
    // and a job that is already submitted is not cancelled.
    clock.onSleep = [this] (int n) { if (n == 35) guard.cancel(); };

    const auto outcome = run (vocalCheck());
    EXPECT_EQ (outcome.end, Outcome::End::quiet);
    EXPECT_EQ (clock.sleeps.load(), 35);
    EXPECT_EQ (service.hits ("/api/job/cancel"), 0) << "no cancellation while polling";
}

TEST_F (StemJobFixture, FailedOrRunningPollsCountAgainstTheLimit)
{
    auto plan = vocalCheck();
    plan.pollLimit = 4;
    service.reply ("/detect_vocals", 200, R"({"job_id": "j1"})");
    // One running answer, then an empty body for every later poll: neither counts as final, so
    // four polls use up the limit and the run reports a timeout with the plan's failure text.
    answerStates (service, "/status/j1", { R"({"state": "running"})", "" });

    auto outcome = run (plan);
    EXPECT_EQ (outcome.end, Outcome::End::failed);
    EXPECT_TRUE (outcome.timedOut);
    EXPECT_EQ (outcome.error, "vocal check failed");
    EXPECT_EQ (service.hits ("/status/j1"), 4);

    // An error state ends polling at once with the server's own message and no timeout.
    service.reply ("/status/j1", 200, R"({"state": "error", "error": "too quiet"})");
    outcome = run (plan);
    EXPECT_FALSE (outcome.timedOut);
    EXPECT_EQ (outcome.error, "too quiet");
}

// With a job id given there is no submission. With requestBeforeSleep the first status is asked
// straight away, and the wait comes only after an answer that is not final: one 1500 ms wait is 15
// steps.
TEST_F (StemJobFixture, AJobSubmittedElsewhereIsPolledFirstAndSleptAfter)
{
    ond::StemJobPlan separation;
    separation.kind = "vocal_probe";
    separation.probeHealth = true;
    separation.pollIntervalMs = 1500;
    separation.requestBeforeSleep = true;
    answerStates (service, "/status/gen-7", { R"({"state": "running", "stems_ready": []})",
                                              R"({"state": "done", "stems_ready": ["bass"]})" });

    const auto outcome = run (separation, "gen-7");
    EXPECT_EQ (outcome.end, Outcome::End::done);
    EXPECT_EQ (outcome.jobId, "gen-7");
    EXPECT_EQ (clock.sleeps.load(), 15) << "one 1.5 s sleep, after the answer that was not final";
}
