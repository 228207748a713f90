/*
 * Drives the stem server of a locally started service end to end, the way the plug-in does: each
 * job is authorised on the accounts port, posted with its job token to the stem port, polled
 * through "/status/<id>" and checked by downloading and decoding its WAVs. One service process
 * serves the whole suite. SetUp posts a reset, recreates a max-tier account with 1000 credits and
 * signs in before every test, so each test's credit arithmetic starts from 1000. Tests arm named
 * switches through the admin path to force failures, slowness, captchas or silent answers.
 */
#include "ServiceTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace ondtest
{
namespace
{
// The take is 20 s at 44.1 kHz, 882000 samples, of which the first 44100 are silence; the music
// the versions are compared against is the remaining 837900.
constexpr double kRate = 44100.0, kTakeSeconds = 20.0, kLead = 1.0;
const std::string kEmail = "demo@ondalure.test", kPassword = "demo-password";

class StemServerTest : public ::testing::Test
{
protected:
    // The service starts once, before the first test of the suite, and is deleted after the last;
    // the member clients read its ports, so no fixture may be built outside these two calls.
    static void SetUpTestSuite() { service = new ServiceProcess (kEmail, kPassword); }
    static void TearDownTestSuite() { delete service; }

    void SetUp() override
    {
        // An ASSERT in SetUp ends the test here, so no test body runs against a process that did
        // not start.
        ASSERT_TRUE (service->isRunning());
        postJson (accounts, "/admin/reset", "{}");
        // Recreated after every reset so each test sees a balance of exactly 1000; the expected
        // 990, 980 and 970 below count down from it.
        postJson (accounts, "/admin/account", "{\"email\": \"" + kEmail + "\", \"tier\": \"max\", \"credits\": 1000}");
        session = signIn (accounts, kEmail, kPassword);
        ASSERT_FALSE (session.empty());
    }

    /** Authorises `kind` and posts `items` with the job token to `path`; returns the answer. */
    JsonAnswer submit (const std::string& kind, const std::string& path, httplib::MultipartFormDataItems items)
    {
        // A failed authorisation is only an EXPECT: the post still goes out with whatever token
        // came back, and the stem server's answer is handed to the caller.
        const auto auth = authorise (accounts, session, kind);
        EXPECT_EQ (auth.status, 200);
        // The token is appended after the caller's fields, so every submit carries one whatever
        // the caller passed.
        items.push_back ({ "job_token", auth.jobToken, "", "" });
        JsonAnswer answer;
        // With no response the answer keeps status 0 and a void body, and callers then read an
        // empty job id.
        if (const auto res = stems.Post (path.c_str(), items))
        {
            answer.status = res->status;
            answer.body = juce::JSON::parse (juce::String (res->body));
        }
        return answer;
    }

    /** Submits the take for generation and waits for the job to end; returns its last status. */
    juce::var generate (std::string& jobId, const httplib::MultipartFormDataItems& source = {})
    {
        // Copied because `source` is const and the generation fields are added to it.
        auto items = source;
        items.push_back ({ "style", "Rock", "", "" });
        items.push_back ({ "instrument", "Bass", "", "" });
        items.push_back ({ "prompt", "", "", "" });
        items.push_back ({ "pipeline", "v2", "", "" });
        // Callers that pass fields (a stem URL, a clip to regenerate) get no audio attached, so
        // the server must take its input from those fields.
        if (source.empty())
            items.push_back ({ "audio", wavBytes (take, kRate), "take.wav", "audio/wav" });

        const auto answer = submit ("generate", "/generate", items);
        jobId = answer.body["job_id"].toString().toStdString();
        EXPECT_FALSE (jobId.empty());
        return waitForEnd (stems, jobId);
    }

    /** Authorises a generation and submits the take without waiting; returns its job id. */
    std::string startGeneration (std::string& jobToken)
    {
        // Unlike submit, the token is handed back so the test can cancel the job later, and the
        // post is not checked here.
        const auto auth = authorise (accounts, session, "generate");
        jobToken = auth.jobToken;
        const httplib::MultipartFormDataItems items { { "style", "Rock", "", "" }, { "instrument", "Bass", "", "" },
                                                      { "audio", wavBytes (take, kRate), "take.wav", "audio/wav" },
                                                      { "job_token", auth.jobToken, "", "" } };
        const auto res = stems.Post ("/generate", items);
        // An empty id means no response; callers assert on it.
        return res ? juce::JSON::parse (juce::String (res->body))["job_id"].toString().toStdString() : std::string();
    }

    /** Polls a generation until its first version's separation has started; returns that job's id. */
    std::string firstSeparation (const std::string& jobId)
    {
        // Up to 2400 polls 25 ms apart, about 60 s; the sleep sits in the increment so it follows
        // each poll that found nothing.
        for (int i = 0; i < 2400; ++i, juce::Thread::sleep (25))
        {
            const auto status = getJson (stems, "/status/" + jobId).body;
            // Returns as soon as the first clip names a separation job, which can be long before
            // the generation itself ends.
            if (const auto* clips = status["clips"].getArray(); clips != nullptr && ! clips->isEmpty())
                if (const auto id = clips->getFirst()["stem_job_id"].toString(); id.isNotEmpty())
                    return id.toStdString();
            // A generation that ends without its first clip naming a separation yields an empty
            // id.
            if (status["state"] == "done" || status["state"] == "error")
                break;
        }
        return {};
    }

    /** Withdraws the job as the plug-in does; returns the HTTP status. */
    int cancel (const std::string& jobToken)
    {
        // The tests expect 200 when the job was withdrawn and 404 when there is nothing left to
        // withdraw.
        return postJson (accounts, "/api/job/cancel", "{\"session_token\": \"" + session + "\", \"job_token\": \"" + jobToken + "\"}")
            .status;
    }

    /** The account's balance and the part of it not held by unfinished jobs. */
    std::pair<int, int> credits()
    {
        // The first value is the balance and the second what is not held by unfinished jobs; equal
        // values mean nothing is held.
        const auto beat = postJson (accounts, "/api/auth/heartbeat", "{\"session_token\": \"" + session + "\"}").body;
        return { (int) beat["credits"], (int) beat["available_credits"] };
    }

    // Returns an empty string both when there is no response and on any status but 200, so tests
    // read empty as "cannot be fetched"; the Content-Length header is reported even then.
    std::string download (const std::string& path, std::string* contentLength = nullptr)
    {
        const auto res = stems.Get (path.c_str());
        if (! res)
            return {};
        if (contentLength != nullptr)
            *contentLength = res->get_header_value ("Content-Length");
        return res->status == 200 ? res->body : std::string();
    }

    static ServiceProcess* service;
    // Built from the static service, which SetUpTestSuite has created before any fixture instance
    // exists.
    httplib::Client accounts { "127.0.0.1", service->port() };
    httplib::Client stems { "127.0.0.1", service->stemPort() };
    std::string session;
    // Rebuilt for each test from the same arguments; makeTake is deterministic, so every test
    // posts identical audio.
    const juce::AudioBuffer<float> take = makeTake (kRate, kTakeSeconds, kLead);
};

ServiceProcess* StemServerTest::service = nullptr;

// A plain generation must finish with two clips and two files, each version placing the take's
// music at a region of its own and charging 10 credits once.
TEST_F (StemServerTest, GenerationDeliversTwoVersionsWhoseRegionHoldsTheTake)
{
    std::string jobId;
    const auto status = generate (jobId);

    ASSERT_EQ (status["state"].toString(), "done");
    EXPECT_TRUE (status["cover_clip_id"].toString().isNotEmpty());
    ASSERT_EQ (status["clips"].size(), 2);
    ASSERT_EQ (status["files"].size(), 2);

    // leadSamples is 44100 and musicLength 882000 - 44100 = 837900.
    const auto leadSamples = (int64_t) (kLead * kRate);
    const auto musicLength = take.getNumSamples() - leadSamples;
    // Starts at -1 so the first version passes the distinct-start check.
    double previousStart = -1.0;

    for (int v = 0; v < 2; ++v)
    {
        const auto& clip = status["clips"][v];
        EXPECT_EQ ((int) clip["version"], v);
        EXPECT_TRUE ((bool) clip["mix_ready"]);
        EXPECT_TRUE ((bool) clip["stem_ready"]);
        EXPECT_TRUE (clip["stem_job_id"].toString().isNotEmpty());
        EXPECT_FALSE ((bool) clip["fellBack"]);
        EXPECT_NEAR ((double) clip["leadSilence"], kLead, 0.02);
        EXPECT_EQ (status["files"][v]["clip"].toString(), clip["clip"].toString());
        EXPECT_NE ((double) clip["regionStart"], previousStart) << "each version has an intro of its own";
        previousStart = (double) clip["regionStart"];

        juce::AudioBuffer<float> version;
        double rate = 0.0;
        ASSERT_TRUE (decodeWav (download ("/download/" + jobId + "/version_" + std::to_string (v) + ".wav"), version, rate));
        EXPECT_EQ (rate, kRate);

        // Region bounds and lead are converted from seconds to samples by rounding; with a lead of
        // 1.0 s the region must span 837900 samples, give or take 2.
        const auto start = (int64_t) std::llround ((double) clip["regionStart"] * kRate);
        const auto end = (int64_t) std::llround ((double) clip["regionEnd"] * kRate);
        const auto lead = (int64_t) std::llround ((double) clip["leadSilence"] * kRate);
        EXPECT_NEAR ((double) (end - start), (double) (take.getNumSamples() - lead), 2.0);
        EXPECT_GT (start, 0);
        EXPECT_LT (end, version.getNumSamples());

        // The region holds the take's music: it correlates there and not a little earlier or later.
        const auto here = correlation (version, start, take, lead, musicLength);
        EXPECT_GT (here, 0.5) << "version " << v;
        for (const auto offset : { -0.3, -0.05, 0.05, 0.3 })
            EXPECT_LT (correlation (version, start + (int64_t) (offset * kRate), take, lead, musicLength), here - 0.2)
                << "version " << v << " offset " << offset;
    }

    const auto beat = postJson (accounts, "/api/auth/heartbeat", "{\"session_token\": \"" + session + "\"}");
    // 1000 - 10; available_credits equal to it shows nothing is still held once the job is done.
    EXPECT_EQ ((int) beat.body["credits"], 990) << "a finished generation is charged";
    EXPECT_EQ ((int) beat.body["available_credits"], 990);
}

// The separation of version 0 must produce at least the five named stems, and all its ready stems
// together must rebuild that version's region sample by sample.
TEST_F (StemServerTest, SeparationStemsSumBackToTheVersionRegion)
{
    std::string jobId;
    const auto status = generate (jobId);
    ASSERT_EQ (status["state"].toString(), "done");

    const auto& clip = status["clips"][0];
    const auto stemJob = clip["stem_job_id"].toString().toStdString();
    // The separation is a job of its own, named in the clip, and is awaited separately from the
    // generation.
    const auto separation = waitForEnd (stems, stemJob);
    ASSERT_EQ (separation["state"].toString(), "done");

    juce::StringArray ready;
    for (auto& name : *separation["stems_ready"].getArray())
        ready.add (name.toString());
    // Only these five must be present; any further ready stems are summed too.
    for (auto* expected : { "guitar", "bass", "drums", "keys", "other" })
        EXPECT_TRUE (ready.contains (expected)) << expected;

    juce::AudioBuffer<float> version;
    double rate = 0.0;
    ASSERT_TRUE (decodeWav (download ("/download/" + jobId + "/version_0.wav"), version, rate));
    const auto start = (int) std::llround ((double) clip["regionStart"] * kRate);
    const auto end = (int) std::llround ((double) clip["regionEnd"] * kRate);

    // Sized to the region, since each stem must be exactly the region's length.
    juce::AudioBuffer<float> sum (2, end - start);
    sum.clear();
    for (auto& name : ready)
    {
        juce::AudioBuffer<float> stem;
        ASSERT_TRUE (decodeWav (download ("/download/" + stemJob + "/" + name.toStdString()), stem, rate)) << name;
        ASSERT_EQ (stem.getNumSamples(), end - start) << name;
        for (int ch = 0; ch < 2; ++ch)
            sum.addFrom (ch, 0, stem, ch, 0, end - start);
    }

    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < end - start; ++i)
            worst = juce::jmax (worst, std::abs (sum.getSample (ch, i) - version.getSample (ch, start + i)));
    // One 16-bit step is about 3.05e-5, so the sum may differ from the version by at most about
    // three steps anywhere in either channel.
    EXPECT_LT (worst, 1.0e-4f);
}

// With the captcha switch armed the generation stops at needs_captcha until a POST solves it.
TEST_F (StemServerTest, CaptchaIsSolvedByAPost)
{
    armSwitch (accounts, "generate", "captcha");
    const auto answer = submit ("generate", "/generate", { { "audio", wavBytes (take, kRate), "take.wav", "audio/wav" } });
    const auto jobId = answer.body["job_id"].toString().toStdString();
    ASSERT_FALSE (jobId.empty());

    juce::var status;
    // Up to 800 polls 25 ms apart, about 20 s.
    for (int i = 0; i < 800 && status["state"] != "needs_captcha"; ++i, juce::Thread::sleep (25))
        status = getJson (stems, "/status/" + jobId).body;
    ASSERT_EQ (status["state"].toString(), "needs_captcha");
    // The flag stays false until the client reports the page rendered.
    EXPECT_FALSE ((bool) status["captcha_rendered"]);

    const auto page = stems.Get (("/captcha/" + jobId).c_str());
    ASSERT_TRUE (page);
    EXPECT_NE (page->body.find ("<form method=\"post\""), std::string::npos);

    EXPECT_EQ (stems.Post (("/captcha/" + jobId + "/rendered").c_str())->status, 200);
    EXPECT_TRUE ((bool) getJson (stems, "/status/" + jobId).body["captcha_rendered"]);

    EXPECT_EQ (stems.Post (("/captcha/" + jobId).c_str())->status, 200);
    EXPECT_EQ (waitForEnd (stems, jobId)["state"].toString(), "done");
    // Once the job has ended, a further solve is answered 409.
    EXPECT_EQ (stems.Post (("/captcha/" + jobId).c_str())->status, 409);
}

// A token for one kind is refused at another kind's path without being spent, then spent by its
// first valid use.
TEST_F (StemServerTest, JobTokensAreSpentOnceAndOnlyOnTheirKind)
{
    const auto auth = authorise (accounts, session, "vocal_probe");
    const httplib::MultipartFormDataItems probe { { "job_token", auth.jobToken, "", "" },
                                                  { "file", wavBytes (take, kRate), "probe.wav", "audio/wav" } };

    // Rejected at /devocal, yet the same token still succeeds at /detect_vocals just after.
    EXPECT_EQ (stems.Post ("/devocal", probe)->status, 403);
    const auto first = stems.Post ("/detect_vocals", probe);
    EXPECT_EQ (first->status, 200);
    const auto second = stems.Post ("/detect_vocals", probe);
    EXPECT_EQ (second->status, 403);
    EXPECT_FALSE ((bool) juce::JSON::parse (juce::String (second->body))["ok"]);

    const auto status = waitForEnd (stems, juce::JSON::parse (juce::String (first->body))["job_id"].toString().toStdString());
    EXPECT_EQ (status["state"].toString(), "done");
    // The synthetic take has no voice in it, so the probe reports NO_VOCALS.
    EXPECT_EQ (status["verdict"].toString(), "NO_VOCALS");
}

// A vocal removal's output can feed a generation when its stem URL is the service's own; the same
// removal behind a foreign host is refused with 400.
TEST_F (StemServerTest, VocalRemovalFeedsAGeneration)
{
    const auto removal = submit ("vocal_strip", "/devocal", { { "file", wavBytes (take, kRate), "take.wav", "audio/wav" } });
    const auto removalId = removal.body["job_id"].toString().toStdString();
    ASSERT_EQ (waitForEnd (stems, removalId)["state"].toString(), "done");

    std::string jobId;
    const auto status = generate (jobId, { { "stem_url", service->stemUrl(), "", "" }, { "devocal_job_id", removalId, "", "" } });
    EXPECT_EQ (status["state"].toString(), "done");

    const auto foreign = submit ("generate", "/generate", { { "stem_url", "http://example.invalid", "", "" },
                                                            { "devocal_job_id", removalId, "", "" } });
    EXPECT_EQ (foreign.status, 400);
}

// A second generation can start from the first's cover clip alone, with no audio posted.
TEST_F (StemServerTest, RegenerationStartsFromTheStoredCoverClip)
{
    std::string jobId;
    const auto first = generate (jobId);
    const auto cover = first["cover_clip_id"].toString().toStdString();
    ASSERT_FALSE (cover.empty());

    const auto again = generate (jobId, { { "regen_clip_id", cover, "", "" } });
    EXPECT_EQ (again["state"].toString(), "done");
    EXPECT_EQ (again["clips"].size(), 2);
}

// A stem_suno job picks the wanted stem from the candidate names, lists every stem it made with an
// id, and a stem_reuse job fetches one of those by id.
TEST_F (StemServerTest, MaxQualityStemsAndTheirReuse)
{
    std::string jobId;
    const auto generation = generate (jobId);
    const auto clip = generation["clips"][0]["clip"].toString().toStdString();

    const auto answer = submit ("stem_suno", "/stem", { { "source_clip", clip, "", "" }, { "want", "Keyboards", "", "" },
                                                        { "candidates", "Keyboards,Piano,Keys,Synth", "", "" } });
    const auto status = waitForEnd (stems, answer.body["job_id"].toString().toStdString());
    ASSERT_EQ (status["state"].toString(), "done");
    EXPECT_EQ (status["files"][0]["name"].toString(), "Keyboards.wav");
    EXPECT_EQ (status["source"].toString(), juce::String (clip));

    std::string bassId;
    for (auto& s : *status["stems"].getArray())
        if (s["name"] == "Bass")
            bassId = s["id"].toString().toStdString();
    ASSERT_FALSE (bassId.empty());

    std::string length;
    const auto bytes = download ("/download/" + answer.body["job_id"].toString().toStdString() + "/Keyboards.wav", &length);
    // The Content-Length header must match the bytes actually received.
    EXPECT_EQ (length, std::to_string (bytes.size()));
    juce::AudioBuffer<float> stem, version;
    double rate = 0.0;
    ASSERT_TRUE (decodeWav (bytes, stem, rate));
    ASSERT_TRUE (decodeWav (download ("/download/" + jobId + "/version_0.wav"), version, rate));
    EXPECT_EQ (stem.getNumSamples(), version.getNumSamples()) << "a Max-quality stem spans its whole version";

    const auto reuse = submit ("stem_reuse", "/stem", { { "want", "Bass", "", "" }, { "reuse_stem_id", bassId, "", "" } });
    const auto reused = waitForEnd (stems, reuse.body["job_id"].toString().toStdString());
    EXPECT_EQ (reused["state"].toString(), "done");
    EXPECT_EQ (reused["files"][0]["name"].toString(), "Bass.wav");
}

// Each switch is armed right before the submission it is meant to affect.
TEST_F (StemServerTest, FaultSwitches)
{
    const httplib::MultipartFormDataItems probe { { "file", wavBytes (take, kRate), "probe.wav", "audio/wav" } };

    armSwitch (accounts, "vocal_probe", "fail");
    auto answer = submit ("vocal_probe", "/detect_vocals", probe);
    auto status = waitForEnd (stems, answer.body["job_id"].toString().toStdString());
    EXPECT_EQ (status["state"].toString(), "error");
    EXPECT_TRUE (status["error"].toString().isNotEmpty());

    armSwitch (accounts, "vocal_probe", "no_job_id");
    answer = submit ("vocal_probe", "/detect_vocals", probe);
    EXPECT_FALSE (answer.body.hasProperty ("job_id"));
    EXPECT_TRUE (answer.body["detail"].toString().isNotEmpty());

    armSwitch (accounts, "vocal_probe", "verdict", "VOCAL_ONLY");
    answer = submit ("vocal_probe", "/detect_vocals", probe);
    status = waitForEnd (stems, answer.body["job_id"].toString().toStdString());
    EXPECT_EQ (status["verdict"].toString(), "VOCAL_ONLY");
    EXPECT_TRUE (status["message"].toString().isNotEmpty());

    armSwitch (accounts, "vocal_strip", "short_download");
    answer = submit ("vocal_strip", "/devocal", probe);
    const auto jobId = answer.body["job_id"].toString().toStdString();
    ASSERT_EQ (waitForEnd (stems, jobId)["state"].toString(), "done");
    const auto res = stems.Get (("/download/" + jobId + "/devocal.wav").c_str());
    // short_download passes if the body arrives shorter than its Content-Length or the request
    // fails altogether.
    EXPECT_TRUE (! res || res->body.size() < (size_t) std::stoll (res->get_header_value ("Content-Length")));

    // A slow job is seen running with its progress rising step by step.
    armSwitch (accounts, "vocal_probe", "slow", "4");
    answer = submit ("vocal_probe", "/detect_vocals", probe);
    std::vector<double> seen;
    // Up to 200 polls 25 ms apart, about 5 s, recording each new progress value; at least three
    // distinct values in non-decreasing order show it rose in steps.
    for (int i = 0; i < 200; ++i, juce::Thread::sleep (25))
    {
        status = getJson (stems, "/status/" + answer.body["job_id"].toString().toStdString()).body;
        if (status["state"] == "done" || status["state"] == "error")
            break;
        if (seen.empty() || (double) status["progress"] != seen.back())
            seen.push_back ((double) status["progress"]);
    }
    EXPECT_EQ (status["state"].toString(), "done");
    EXPECT_GE (seen.size(), 3u);
    EXPECT_TRUE (std::is_sorted (seen.begin(), seen.end()));

    armSwitch (accounts, "vocal_probe", "no_answer");
    const auto auth = authorise (accounts, session, "vocal_probe");
    httplib::Client impatient ("127.0.0.1", service->stemPort());
    // With a 1 s read timeout this client gives up on the switched request, whose post yields no
    // result.
    impatient.set_read_timeout (1, 0);
    auto items = probe;
    items.push_back ({ "job_token", auth.jobToken, "", "" });
    EXPECT_FALSE (impatient.Post ("/detect_vocals", items));
    // Asked on the other client while the silent request is still open on the server.
    EXPECT_EQ (stems.Get ("/health")->status, 200) << "one silent request holds up nothing else";
}

// A job withdrawn while running ends as a cancelled error, never delivers and costs nothing; one
// that has delivered is charged and can no longer be withdrawn.
TEST_F (StemServerTest, ACancelledJobStopsAndIsNeverChargedADeliveredOneIsCharged)
{
    armSwitch (accounts, "generate", "slow", "3");
    std::string jobToken;
    const auto cancelled = startGeneration (jobToken);
    ASSERT_FALSE (cancelled.empty());
    // 300 ms into a job slowed to 3 s, so the cancel lands while it is still running.
    juce::Thread::sleep (300);
    EXPECT_EQ (cancel (jobToken), 200);

    auto status = getJson (stems, "/status/" + cancelled).body;
    EXPECT_EQ (status["state"].toString(), "error");
    EXPECT_EQ (status["error"].toString(), "cancelled");

    juce::Thread::sleep (4000); // longer than the slow job would have taken
    status = getJson (stems, "/status/" + cancelled).body;
    EXPECT_EQ (status["state"].toString(), "error") << "it never delivers";
    EXPECT_TRUE (download ("/download/" + cancelled + "/version_0.wav").empty());
    auto beat = postJson (accounts, "/api/auth/heartbeat", "{\"session_token\": \"" + session + "\"}").body;
    EXPECT_EQ ((int) beat["credits"], 1000) << "and is never charged";
    EXPECT_EQ ((int) beat["available_credits"], 1000);

    // A job that has delivered is charged, and a late cancel changes nothing.
    const auto delivered = startGeneration (jobToken);
    EXPECT_EQ (waitForEnd (stems, delivered)["state"].toString(), "done");
    EXPECT_EQ (cancel (jobToken), 404);
    beat = postJson (accounts, "/api/auth/heartbeat", "{\"session_token\": \"" + session + "\"}").body;
    EXPECT_EQ ((int) beat["credits"], 990);
    EXPECT_EQ ((int) beat["available_credits"], 990);
    EXPECT_FALSE (download ("/download/" + delivered + "/version_0.wav").empty());
}

// Four cases share one balance: each generation that had something downloaded costs 10 and cannot
// be withdrawn, each that had nothing downloaded is withdrawn free and its files vanish.
TEST_F (StemServerTest, WorkIsChargedAtItsFirstDownloadAndACancelBeforeThatLeavesNothingToFetch)
{
    // Each generation runs slowly, so that its first version and that version's stems are
    // ready well before it ends; some of that work is downloaded, then the job is cancelled.
    struct Case
    {
        // The case name, shown in the trace of each failing check.
        const char* downloaded;
        bool version, stems;
    };

    int balance = 1000;
    std::vector<std::string> paid;

    for (const auto& c : { Case { "nothing", false, false }, Case { "the version", true, false },
                           Case { "the stems", false, true }, Case { "the version and its stems", true, true } })
    {
        SCOPED_TRACE (c.downloaded);
        // Slowed so that version 0 and its separation are done long before the generation ends.
        armSwitch (accounts, "generate", "slow", "10");
        std::string jobToken;
        const auto jobId = startGeneration (jobToken);
        ASSERT_FALSE (jobId.empty());

        const auto separationId = firstSeparation (jobId);
        ASSERT_FALSE (separationId.empty());
        const auto separation = waitForEnd (stems, separationId);
        ASSERT_EQ (separation["state"].toString(), "done");
        // The downloads below and the checks after the cancel cover all seven stems of the
        // separation.
        ASSERT_EQ (separation["stems_ready"].size(), 7);

        const auto version = "/download/" + jobId + "/version_0.wav";
        std::vector<std::string> stemPaths;
        for (auto& name : *separation["stems_ready"].getArray())
            stemPaths.push_back ("/download/" + separationId + "/" + name.toString().toStdString());

        if (c.version)
            EXPECT_FALSE (download (version).empty());
        if (c.stems)
            for (auto& path : stemPaths)
                EXPECT_FALSE (download (path).empty()) << path;

        const bool delivered = c.version || c.stems;
        EXPECT_EQ (cancel (jobToken), delivered ? 404 : 200) << "only work nobody has fetched can be withdrawn";
        // Over the four cases the balance goes 1000, 990, 980, 970.
        balance -= delivered ? 10 : 0;
        EXPECT_EQ (credits().first, balance);

        // Paid work stays to be had; work whose credits came back is gone, stems and all.
        EXPECT_EQ (download (version).empty(), ! delivered);
        for (auto& path : stemPaths)
            EXPECT_EQ (download (path).empty(), ! delivered) << path;

        if (delivered)
            paid.push_back (jobId);
    }

    // A paid generation goes on to its end and is not charged twice.
    for (auto& jobId : paid)
        EXPECT_EQ (waitForEnd (stems, jobId)["state"].toString(), "done");
    // Both values equal the counted balance once every paid job has ended, so finishing adds no
    // second charge and holds nothing.
    EXPECT_EQ (credits(), std::make_pair (balance, balance));
}
} // namespace
} // namespace ondtest
