// The separation and Max-quality stem jobs against a scripted stem server, including a
// hostile one.

#include "stems/SeparationJob.h"
#include "stems/SunoStemJob.h"

#include "FakeJobHost.h"
#include "ScriptedPeer.h"
#include "TestCipher.h"

#include <gtest/gtest.h>

using ondtest::ScriptedPeer;
using End = ond::StemJob::Outcome::End;

namespace
{
// The same token signs the host in and is the key for the encrypted endpoint, so the host can read
// the endpoint the peer hands out.
const juce::String kToken = "tok-session";

// The body starts with "RIFF" and is padded with 'x' up to size; 4000 bytes are taken as a stem,
// while 1000 bytes or "tiny" are refused.
std::string wavBytes (size_t size = 4000)
{
    std::string data = "RIFF";
    data.resize (size, 'x');
    return data;
}

/** A peer as account service and stem server, a signed-in job host and a part's stems
    folder inside a sandbox folder (so writes beside or above it would be seen).
*/
struct StemJobsFixture : ::testing::Test
{
    StemJobsFixture()
    {
        // The encrypted endpoint points back at this same scripted server, so stem requests after
        // authorisation reach it.
        const auto enc = ondtest::encryptEndpoint (R"({"url": ")" + server.url() + R"(", "endpoint_kind": "stem"})", kToken);
        server.reply ("/api/job/authorize", 200, (R"({"ok": true, "job_token": "jt-1", "cost": 0, "endpoint_enc": ")" + enc + "\"}").toStdString());
        server.reply ("/api/job/cancel", 200, R"({"ok": true})");
        server.reply ("/health", 200, "ok", "text/plain");
        stems.createDirectory();
    }

    ~StemJobsFixture() override { sandbox.deleteRecursively(); }

    ond::SeparationJob::Request separation (const juce::String& jobId, const juce::String& target,
                                            std::initializer_list<const char*> instruments)
    {
        ond::SeparationJob::Request request;
        request.slot = 0;
        request.stemJobId = jobId;
        request.target = target;
        request.stemsFolder = stems;
        request.ring = ring;

        for (const auto* instrument : instruments)
            request.plans.push_back (ond::SeparationJob::InstrPlan::forInstrument (instrument));

        return request;
    }

    void ready (const std::string& jobId, const std::string& namesJson)
    {
        server.reply ("/status/" + jobId, 200, R"({"state": "done", "stems_ready": )" + namesJson + "}");
    }

    /** Every file under the sandbox, relative to it. */
    juce::StringArray filesWritten() const
    {
        juce::StringArray names;

        for (const auto& f : sandbox.findChildFiles (juce::File::findFiles, true))
            names.add (f.getRelativePathFrom (sandbox));

        names.sort (false);
        return names;
    }

    ScriptedPeer server;
    ondtest::FakeClock clock;
    ondtest::FakeJobHost host { clock, server.url(), kToken };
    ond::JobGuard guard;
    juce::File sandbox = juce::File::createTempFile ("sandbox");
    // The stems folder sits two levels inside the sandbox, so filesWritten shows any write beside
    // or above it.
    juce::File stems = sandbox.getChildFile ("inst/p0/stems");
    // The ring starts at 0.75, where the separation's progress band begins.
    std::shared_ptr<std::atomic<float>> ring = std::make_shared<std::atomic<float>> (0.75f);
};

using SeparationJobTest = StemJobsFixture;
using SunoStemJobTest = StemJobsFixture;
} // namespace

TEST_F (SeparationJobTest, DownloadsEachDeliveredStemOnceAndPicksTheTarget)
{
    // A shared counter makes the first two answers "running" and the third "done", and each answer
    // moves the fake clock 20 s on.
    server.on ("/status/sj1", [this, calls = std::make_shared<int> (0)] (const httplib::Request&, httplib::Response& res)
    {
        clock.now += 20000;   // the separation takes 20 s per answer
        res.set_content (++*calls < 3 ? R"({"state": "running"})" : R"({"state": "done", "stems_ready": ["guitar", "drums", "other"]})",
                         "application/json");
    });
    server.reply ("/download/sj1/guitar", 200, wavBytes(), "audio/wav");
    server.reply ("/download/sj1/drums", 200, wavBytes(), "audio/wav");

    // Both guitar toggles map to the one "guitar" stem; Piano maps to Keyboards, which is not
    // delivered, and "other" is not asked for.
    auto request = separation ("sj1", "Guitar", { "Acoustic Gtr", "Electric Gtr", "Drums", "Piano" });
    request.prepSeconds = 100.0;
    const auto result = ond::SeparationJob::run (host, guard, request);

    ASSERT_EQ (result.end, End::done) << result.error;
    // Names follow the plan order, with Piano left out.
    EXPECT_EQ (result.names.joinIntoString (","), "Guitar,Guitar,Drums") << "Piano has no delivered stem";
    EXPECT_EQ (result.files[0], stems.getChildFile ("srv_v0_sj1_guitar.wav"));
    EXPECT_EQ (result.files[1], result.files[0]);
    EXPECT_EQ (result.chosen, result.files[0]);
    // The guitar stem is fetched once even though two plans use it.
    EXPECT_EQ (server.hits ("/download/sj1/guitar"), 1);
    EXPECT_EQ (server.hits ("/download/sj1/other"), 0);
    // Three answers of 20 s each plus two 1.5 s sleeps give 63 s.
    EXPECT_NEAR (result.elapsedSeconds, 60.0 + 3.0, 0.01) << "three answers and two 1.5 s sleeps";
    EXPECT_FLOAT_EQ (ring->load(), 0.95f);
}

TEST_F (SeparationJobTest, RingFollowsTheLearnedTimeWithoutGoingBack)
{
    server.on ("/status/sj1", [this, calls = std::make_shared<int> (0)] (const httplib::Request&, httplib::Response& res)
    {
        res.set_content (++*calls < 4 ? R"({"state": "running"})" : R"({"state": "error"})", "application/json");
    });

    auto request = separation ("sj1", "Bass", { "Bass" });
    request.prepSeconds = 5.0;   // raised to 8 s
    auto result = ond::SeparationJob::run (host, guard, request);

    EXPECT_EQ (result.error, "Separation failed on server");
    // Three gaps of 1.5 s make 4.5 s against the 8 s learned time: 0.75 + 0.17 × 4.5 / 8 ≈ 0.8456.
    EXPECT_NEAR (ring->load(), 0.75f + 0.17f * 4.5f / 8.0f, 1e-4) << "four answers, 1.5 s apart";

    // Raised by hand to 0.9; an immediate error must not pull it back down.
    ring->store (0.9f);
    server.reply ("/status/sj1", 200, R"({"state": "error"})");
    result = ond::SeparationJob::run (host, guard, request);
    EXPECT_FLOAT_EQ (ring->load(), 0.9f) << "never lowered";

    // A null ring is allowed and the job reports its result as usual.
    request.ring = nullptr;
    result = ond::SeparationJob::run (host, guard, request);
    EXPECT_EQ (result.error, "Separation failed on server") << "a background version has no ring";
}

TEST_F (SeparationJobTest, FailuresCarryTheirTexts)
{
    // The cases share one server and run in order, so "refused" comes last: its 402 reply stays
    // for any later run.
    const struct { const char* name; std::function<void()> arrange; const char* error; int status; } cases[] = {
        { "error state", [this] { server.reply ("/status/sj1", 200, R"({"state": "error", "error": "boom"})"); },
          "Separation failed on server", 200 },
        { "done without stems", [this] { server.reply ("/status/sj1", 200, R"({"state": "done"})"); },
          "Bass not available", 200 },
        { "download refused", [this] { ready ("sj1", R"(["bass"])"); server.reply ("/download/sj1/bass", 200, "tiny"); },
          "Bass not available", 200 },
        { "refused", [this] { server.reply ("/api/job/authorize", 402, R"({"error": "insufficient credits"})"); },
          "insufficient credits", 402 },
    };

    for (const auto& c : cases)
    {
        c.arrange();
        const auto result = ond::SeparationJob::run (host, guard, separation ("sj1", "Bass", { "Bass", "Drums" }));
        EXPECT_EQ (result.end, End::failed) << c.name;
        EXPECT_EQ (result.error, juce::String (c.error)) << c.name;
        EXPECT_EQ (result.httpStatus, c.status) << c.name;
    }
}

TEST_F (SeparationJobTest, RunsOutOfRoundsAndEndsQuietlyWhenTheWindowCloses)
{
    server.reply ("/status/sj1", 200, R"({"state": "running"})");
    auto request = separation ("sj1", "Bass", { "Bass" });
    // With pollLimit 5 the job asks for status five times, then times out.
    request.pollLimit = 5;
    auto result = ond::SeparationJob::run (host, guard, request);
    EXPECT_EQ (result.error, "Separation timed out");
    EXPECT_EQ (server.hits ("/status/sj1"), 5);

    clock.sleeps = 0;
    // The sleep count is reset so the cancel comes at the 100th sleep of this run; the status
    // keeps answering "running", so only the cancel ends it.
    clock.onSleep = [this] (int n) { if (n == 100) guard.cancel(); };
    result = ond::SeparationJob::run (host, guard, separation ("sj1", "Bass", { "Bass" }));
    EXPECT_EQ (result.end, End::quiet);
}

TEST_F (SeparationJobTest, HostileNamesAndEndlessDownloadsStayInTheStemsFolder)
{
    // A 307 character name, which must come out at 128 characters or fewer.
    const auto longName = std::string (300, 'g') + "strings";
    // A job id and stem names with climbing, absolute and percent-encoded paths.
    ready ("../../sj", R"(["../../../drums", "/tmp/bass", "..%2F..%2Fguitar", ")" + longName + R"("])");
    server.on ("/download/*", [] (const httplib::Request&, httplib::Response& res)
    {
        res.set_content (wavBytes(), "audio/wav");
    });

    const auto result = ond::SeparationJob::run (host, guard, separation ("../../sj", "Drums", { "Drums", "Bass", "Electric Gtr", "Strings" }));
    ASSERT_EQ (result.end, End::done) << result.error;
    ASSERT_EQ (result.files.size(), 4);

    for (const auto& file : result.files)
    {
        EXPECT_EQ (file.getParentDirectory(), stems) << file.getFullPathName();
        EXPECT_LE (file.getFileName().length(), 128);
    }

    for (const auto& name : filesWritten())
        EXPECT_TRUE (name.startsWith ("inst/p0/stems/")) << name;

    // The raw, unchanged name is still what goes into the download URL.
    EXPECT_EQ (server.hits ("/download/../../sj/../../../drums"), 1) << "the raw name addresses the file";
}

TEST_F (SeparationJobTest, ADownloadPastItsAnnouncedLengthOrTheCeilingFails)
{
    ready ("sj1", R"(["bass", "drums"])");

    // Announces 4000 bytes and sends more.
    server.on ("/download/sj1/bass", [] (const httplib::Request&, httplib::Response& res)
    {
        // The response announces 4000 bytes but sends 50000.
        res.set_content_provider (4000, "audio/wav", [] (size_t, size_t, httplib::DataSink& sink)
        {
            const auto body = wavBytes (50000);
            sink.write (body.data(), body.size());
            return true;
        });
    });

    // Never ends and announces nothing.
    server.on ("/download/sj1/drums", [] (const httplib::Request&, httplib::Response& res)
    {
        // Blocks of 8192 bytes go out until a write fails, with no length announced.
        res.set_chunked_content_provider ("audio/wav", [] (size_t, httplib::DataSink& sink)
        {
            const auto block = wavBytes (8192);
            return sink.write (block.data(), block.size());
        });
    });

    auto request = separation ("sj1", "Drums", { "Bass", "Drums" });
    // The 200000 byte ceiling is what stops the endless drums download.
    request.maxStemBytes = 200000;
    const auto result = ond::SeparationJob::run (host, guard, request);

    EXPECT_EQ (result.end, End::failed);
    // The target stem failing fails the whole job with that stem's text.
    EXPECT_EQ (result.error, "Drums not available");

    for (const auto& file : stems.findChildFiles (juce::File::findFiles, false))
        EXPECT_LE (file.getSize(), 4000) << file.getFullPathName();

    // No partial download is left behind after the failure.
    EXPECT_FALSE (stems.getChildFile ("srv_v0_sj1_drums.part").exists());
}

TEST_F (SunoStemJobTest, NewStemReportsTheClipsStemsAndReuseFetchesOne)
{
    // The handler tells a reuse from a new stem by the reuse_stem_id query parameter.
    server.on ("/stem", [] (const httplib::Request& req, httplib::Response& res)
    {
        const auto reuse = req.has_param ("reuse_stem_id");
        res.set_content (reuse ? R"({"job_id": "r1"})" : R"({"job_id": "s1"})", "application/json");
    });
    // The status carries a progress above 1, a file name that climbs a folder, the source clip and
    // the clip's list of stems.
    server.reply ("/status/s1", 200, R"({"state": "done", "progress": 1.5, "files": [{"name": "../Bass.wav"}],
                                         "source": "clip/A", "stems": [{"id": "i1", "name": "Bass"}, {"id": "i2", "name": "Piano"}]})");
    server.reply ("/status/r1", 200, R"({"state": "done", "files": [{"name": "Piano.wav"}]})");
    server.reply ("/download/s1/../Bass.wav", 200, wavBytes(), "audio/wav");
    server.reply ("/download/r1/Piano.wav", 200, wavBytes(), "audio/wav");

    juce::StringArray texts;
    ond::SunoStemJob::Request request;
    request.stem = "Bass";
    request.sourceClip = "clip/A";
    request.candidates = { "Bass" };
    request.stemsFolder = stems;
    request.ring = ring;
    request.status = [&texts] (const juce::String& t) { texts.add (t); };

    auto result = ond::SunoStemJob::run (host, guard, request);
    ASSERT_EQ (result.end, End::done) << result.error;
    // The slash in "clip/A" drops out and the "../" of the file name turns into ".._", keeping the
    // file inside the stems folder.
    EXPECT_EQ (result.file, stems.getChildFile ("suno_clipA_.._Bass.wav"));
    EXPECT_EQ (result.source, "clip/A");
    EXPECT_EQ (result.ids.joinIntoString (","), "i1,i2");
    EXPECT_EQ (result.names.joinIntoString (","), "Bass,Piano");
    EXPECT_EQ (texts.joinIntoString ("|"), "Authorizing Suno stem...|Separating MAX");
    // The ring ends at 0.97 even though the server reported progress 1.5.
    EXPECT_FLOAT_EQ (ring->load(), 0.97f);
    EXPECT_EQ (server.lastJson ("/api/job/authorize")["kind"].toString(), "stem_suno");

    texts.clear();
    // Reusing stem "i/2" fetches the already separated Piano file under a name without the slash
    // and authorises the kind "stem_reuse".
    request.reuseStemId = "i/2";
    request.stem = "Keyboards";
    result = ond::SunoStemJob::run (host, guard, request);
    ASSERT_EQ (result.end, End::done) << result.error;
    EXPECT_EQ (result.file, stems.getChildFile ("reuse_i2_Piano.wav"));
    EXPECT_TRUE (result.source.isEmpty());
    EXPECT_EQ (texts.joinIntoString ("|"), "Loading stem...");
    EXPECT_EQ (server.lastJson ("/api/job/authorize")["kind"].toString(), "stem_reuse");
}

TEST_F (SunoStemJobTest, FailuresCarryTheirTexts)
{
    // Later cases build on earlier ones: from "error state" on, "/stem" keeps answering with job
    // id "s1", whose status the next cases replace.
    const struct { const char* name; std::function<void()> arrange; const char* error; } cases[] = {
        { "refused", [this] { server.reply ("/stem", 200, R"({"detail": "busy"})"); }, "busy" },
        { "no job id", [this] { server.reply ("/stem", 200, R"({})"); }, "stem failed" },
        { "error state", [this] { server.reply ("/stem", 200, R"({"job_id": "s1"})");
                                  server.reply ("/status/s1", 200, R"({"state": "error", "error": "simulated failure"})"); },
          "simulated failure" },
        { "no file", [this] { server.reply ("/status/s1", 200, R"({"state": "done", "files": []})"); }, "no stem file" },
        { "files not a list", [this] { server.reply ("/status/s1", 200, R"({"state": "done", "files": 7})"); }, "no stem file" },
        { "download too short", [this] { server.reply ("/status/s1", 200, R"({"state": "done", "files": [{"name": "B.wav"}]})");
                                         // A 1000 byte body is too short to be kept, so it is
                                         // reported as a failed download.
                                         server.reply ("/download/s1/B.wav", 200, wavBytes (1000), "audio/wav"); },
          "download failed" },
    };

    for (const auto& c : cases)
    {
        c.arrange();
        ond::SunoStemJob::Request request;
        request.stem = "Bass";
        request.sourceClip = "A";
        request.stemsFolder = stems;
        const auto result = ond::SunoStemJob::run (host, guard, request);
        EXPECT_EQ (result.end, End::failed) << c.name;
        EXPECT_EQ (result.error, juce::String (c.error)) << c.name;
    }
}
