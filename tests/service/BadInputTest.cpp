/*
 * Sends malformed, incomplete or path-bearing requests to both ports of a running service. It
 * checks that each one gets a 4xx JSON refusal and that the service keeps running afterwards. The
 * fixture starts the service with a 1 MB upload limit and one client per port, and each test signs
 * in and gets a job token first. The other tests check that an upload which is not audio ends its
 * job in error. They also check that downloads reach only the job's own result file.
 */
#include "ServiceTestHelpers.h"

#include <gtest/gtest.h>

namespace ondtest
{
namespace
{
// Counts as refused only with a status from 400 to 499 and a JSON body holding ok false and a
// non-empty error; no answer, a 2xx or a 5xx all return false.
bool isJsonRefusal (const httplib::Result& res)
{
    if (! res || res->status < 400 || res->status >= 500)
        return false;
    const auto body = juce::JSON::parse (juce::String (res->body));
    return body.hasProperty ("ok") && ! (bool) body["ok"] && body["error"].toString().isNotEmpty();
}

class BadInputTest : public ::testing::Test
{
protected:
    // A 1 MB limit, so the 2 MB upload case below is over it.
    ServiceProcess service { "demo@ondalure.test", "demo-password", { "--max-upload-mb", "1" } };
    httplib::Client accounts { "127.0.0.1", service.port() };
    httplib::Client stems { "127.0.0.1", service.stemPort() };

    // An ASSERT here stops the test before its body runs when the service never came up.
    void SetUp() override { ASSERT_TRUE (service.isRunning()); }
};

TEST_F (BadInputTest, MalformedRequestsGetAJsonRefusal)
{
    const auto session = signIn (accounts, "demo@ondalure.test", "demo-password");
    // A valid generate token is sent with the stem-port cases, so each one is refused for its own
    // fault rather than for a missing token.
    const auto token = authorise (accounts, session, "generate").jobToken;

    struct Case
    {
        const char* what;
        std::function<httplib::Result()> send;
    };

    // One request per case; the regeneration, reuse, status and download cases carry .. or
    // %2F-encoded separators in ids and names.
    const Case cases[] = {
        { "broken JSON", [&] { return accounts.Post ("/api/job/authorize", "{\"session_token\": ", "application/json"); } },
        { "JSON that is not an object", [&] { return accounts.Post ("/api/auth/heartbeat", "\"text\"", "application/json"); } },
        { "empty body", [&] { return accounts.Post ("/api/auth/login", "", "application/json"); } },
        { "unknown path", [&] { return accounts.Get ("/api/nothing"); } },
        { "admin switch unknown", [&] { return accounts.Post ("/admin/switch", "{\"kind\": \"x\", \"switch\": \"explode\"}", "application/json"); } },
        { "generation without a source", [&] { return stems.Post ("/generate", httplib::Params { { "job_token", token } }); } },
        { "generation without a token", [&] { return stems.Post ("/generate", httplib::MultipartFormDataItems { { "audio", "RIFF", "a.wav", "audio/wav" } }); } },
        { "regeneration of a path", [&] { return stems.Post ("/generate", httplib::Params { { "job_token", token }, { "regen_clip_id", "../../service.db" } }); } },
        { "stem without want", [&] { return stems.Post ("/stem", httplib::Params { { "job_token", token }, { "source_clip", "0123" } }); } },
        { "reuse of an unknown stem", [&] { return stems.Post ("/stem", httplib::Params { { "job_token", token }, { "reuse_stem_id", "../x" } }); } },
        { "vocal check without a file", [&] { return stems.Post ("/detect_vocals", httplib::Params { { "job_token", token } }); } },
        { "oversized upload", [&] { return stems.Post ("/detect_vocals", httplib::MultipartFormDataItems { { "file", std::string (2 * 1024 * 1024, 'x'), "big.wav", "audio/wav" } }); } },
        { "status of an unknown job", [&] { return stems.Get ("/status/..%2F..%2Fservice.db"); } },
        { "download with a path", [&] { return stems.Get ("/download/abc/..%2F..%2Fservice.db"); } },
        { "download of ..", [&] { return stems.Get ("/download/abc/.."); } },
        { "captcha of an unknown job", [&] { return stems.Post ("/captcha/nothing"); } },
    };

    for (auto& c : cases)
        EXPECT_TRUE (isJsonRefusal (c.send())) << c.what;

    // After every case the process must still be running and answering /health with 200.
    EXPECT_TRUE (service.isAlive());
    EXPECT_EQ (stems.Get ("/health")->status, 200);
}

TEST_F (BadInputTest, AnUploadThatIsNotAudioEndsTheJobInError)
{
    const auto session = signIn (accounts, "demo@ondalure.test", "demo-password");
    const auto auth = authorise (accounts, session, "vocal_strip");
    // The job token goes in as a plain form field, with empty filename and type, beside 5000 bytes
    // of 'z' labelled as WAV.
    const auto res = stems.Post ("/devocal", httplib::MultipartFormDataItems { { "job_token", auth.jobToken, "", "" },
                                                                               { "file", std::string (5000, 'z'), "x.wav", "audio/wav" } });
    ASSERT_TRUE (res);
    // Polls the job id from the answer until the job reaches done or error.
    const auto status = waitForEnd (stems, juce::JSON::parse (juce::String (res->body))["job_id"].toString().toStdString());
    EXPECT_EQ (status["state"].toString(), "error");
    EXPECT_EQ (status["error"].toString(), "unreadable audio");
}

TEST_F (BadInputTest, DownloadsNeverReachFilesOutsideTheJob)
{
    // A file in the data folder, outside any job, that the download names below try to reach.
    service.dataFolder().getChildFile ("secret.txt").replaceWithText ("not for download");
    const auto session = signIn (accounts, "demo@ondalure.test", "demo-password");
    const auto auth = authorise (accounts, session, "vocal_strip");
    // A 3 s take at 22050 Hz with no lead silence, sent as 16-bit WAV so the job completes.
    const auto take = makeTake (22050.0, 3.0, 0.0);
    const auto res = stems.Post ("/devocal", httplib::MultipartFormDataItems { { "job_token", auth.jobToken, "", "" },
                                                                               { "file", wavBytes (take, 22050.0), "x.wav", "audio/wav" } });
    const auto jobId = juce::JSON::parse (juce::String (res->body))["job_id"].toString().toStdString();
    ASSERT_EQ (waitForEnd (stems, jobId)["state"].toString(), "done");

    // Each name either points at the upload itself or leaves the job folder with plain, %2F- or
    // %2E-encoded dots, or with %00 before a .txt suffix; each must get 404.
    for (auto* name : { "upload", "..%2F..%2Fsecret.txt", "..", "%2E%2E", "devocal.wav%00.txt" })
    {
        const auto attempt = stems.Get (("/download/" + jobId + "/" + name).c_str());
        ASSERT_TRUE (attempt) << name;
        EXPECT_EQ (attempt->status, 404) << name;
    }

    // The job's own result is still served, so the 404s above do not come from a broken download
    // route.
    EXPECT_EQ (stems.Get (("/download/" + jobId + "/devocal.wav").c_str())->status, 200);
}
} // namespace
} // namespace ondtest
