// The separation of a delivered version and the Max-quality stems against the local service.

#include "stems/SeparationJob.h"
#include "stems/StemNames.h"
#include "stems/SunoStemJob.h"
#include "stems/SunoStemList.h"
#include "stems/VersionRegion.h"

#include "AccountTestSupport.h"
#include "LocalService.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

using ondtest::LocalService;
using End = ond::StemJob::Outcome::End;

namespace
{
// Posts JSON to the local service and reports success only when a stream opened and the answer was
// 200; the connection waits at most 2 s.
bool post (const juce::String& url, const juce::String& json)
{
    int status = 0;
    const auto stream = juce::URL (url).withPOSTData (json).createInputStream (
        juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
            .withExtraHeaders ("Content-Type: application/json")
            .withConnectionTimeoutMs (2000)
            .withStatusCode (&status));
    // A stream without a 200 status, e.g. a 404 from an unknown admin route, counts as failure, so
    // armSwitch's assertion catches a switch the service did not accept.
    return stream != nullptr && status == 200;
}

/** A processor signed in to the local service, with one generation of a take done. */
class StemJobsWithService : public ::testing::Test
{
protected:
    // Starts from cleared settings, points the processor at the local service and signs in with
    // the demo account before any job runs, since jobs need an account.
    void SetUp() override
    {
        ondtest::clearSettings();
        ASSERT_TRUE (service.start());
        ondtest::useAccountService (p, service.url());

        // The result is held in a shared optional so the login callback and the message-loop check
        // read the same value; no value yet means the callback has not fired.
        auto signedIn = std::make_shared<std::optional<bool>>();
        p.login (LocalService::demoEmail, LocalService::demoPassword, [signedIn] (bool ok, const juce::String&) { *signedIn = ok; });
        // Login completes on the message loop, so it is pumped for up to 15 s until the callback
        // has fired, then settled before the result is checked.
        ondtest::runMessageLoopUntil ([signedIn] { return signedIn->has_value(); }, 15000);
        ondtest::settle (p);
        ASSERT_TRUE (signedIn->value_or (false));
        stems.createDirectory();
    }

    void TearDown() override
    {
        sandbox.deleteRecursively();
        ondtest::clearSettings();
    }

    // Arms a fault switch on the local service for one job kind; FailuresThroughTheServiceSwitches
    // shows that a switch with a count of one wears off after a single job.
    void armSwitch (const juce::String& kind, const juce::String& name, int count = 1)
    {
        ASSERT_TRUE (post (service.url() + "/admin/switch", R"({"kind": ")" + kind + R"(", "switch": ")" + name
                                                                + R"(", "count": )" + juce::String (count) + "}"));
    }

    /** Generates versions of an 8 s take and returns the final generation status. */
    juce::var generate()
    {
        // An 8 s, 220 Hz sine at 44.1 kHz serves as the take to upload.
        const auto take = ondtest::writeSineWav (sandbox.getChildFile ("take.wav"), 44100.0, 8.0, 220.0);
        ond::StemJobPlan plan;
        plan.kind = "generate";
        plan.submitPath = "/generate";
        // Generation may take long: the submit waits up to 60 s, and polling every 200 ms up to
        // 600 times allows about 120 s more.
        plan.submitTimeoutMs = 60000;
        plan.pollIntervalMs = 200;
        plan.pollLimit = 600;
        plan.failureText = "submit failed";

        // The processor itself is the job host here; no status callback is given, so only the
        // final outcome is kept.
        const auto outcome = ond::StemJob::run (p, guard, plan,
            [&take] (const juce::URL& url, const ond::AuthClient::Authorized& auth)
            {
                return ond::HttpForm { url }.withParameter ("job_token", auth.jobToken).withParameter ("style", "Funk")
                    .withParameter ("instrument", "Bass").withParameter ("prompt", "")
                    .withParameter ("pipeline", "v2").withFileToUpload ("audio", take, "audio/wav");
            },
            nullptr);

        EXPECT_EQ (outcome.end, End::done) << outcome.error;
        return outcome.status;
    }

    // Separates one delivered version into stems for all eight instruments of the window and picks
    // the stem for target; the region supplies the server's stem job id.
    ond::SeparationJob::Request separation (const ond::VersionRegion& region, const juce::String& target)
    {
        ond::SeparationJob::Request request;
        request.stemJobId = region.stemJobId;
        request.target = target;
        request.stemsFolder = stems;
        request.ring = std::make_shared<std::atomic<float>> (0.75f);

        // The order of these plans is the order of result.names, e.g. the two guitars first and
        // Synth FX last.
        for (const auto* instrument : { "Acoustic Gtr", "Electric Gtr", "Piano", "E-Piano", "Drums", "Bass", "Strings", "Synth FX" })
            request.plans.push_back (ond::SeparationJob::InstrPlan::forInstrument (instrument));

        return request;
    }

    // Requests a Max-quality stem of a clip; the candidates are the names that may stand for the
    // stem in what the server delivers.
    ond::SunoStemJob::Request sunoStem (const juce::String& clip, const juce::String& stem)
    {
        ond::SunoStemJob::Request request;
        request.stem = stem;
        request.sourceClip = clip;
        // e.g. "Keyboards" gives Keyboards, Piano, Keys and Synth, in that order of preference.
        request.candidates = ond::wantCandidates (stem);
        request.stemsFolder = stems;
        request.pollIntervalMs = 200;
        return request;
    }

    LocalService service;
    OndalureAudioProcessor p { ondtest::offlineAddresses() };
    ond::JobGuard guard;
    // A temp path used as a folder; the stems folder beneath it is created in SetUp and the whole
    // tree is deleted in TearDown.
    juce::File sandbox = juce::File::createTempFile ("stemjobs");
    juce::File stems = sandbox.getChildFile ("p0/stems");
};
} // namespace

TEST_F (StemJobsWithService, VersionSeparatesIntoStemsCoveringItsRegion)
{
    const auto status = generate();
    const auto region = ond::VersionRegion::fromClips (status["clips"], 0);
    ASSERT_TRUE (region.found);
    ASSERT_TRUE (region.stemJobId.isNotEmpty());
    EXPECT_GT (region.length(), 1.0);

    // The eight instruments map to six distinct stem names, which is why six files are expected
    // below.
    const auto result = ond::SeparationJob::run (p, guard, separation (region, "Keyboards"));
    ASSERT_EQ (result.end, End::done) << result.error;
    EXPECT_EQ (result.names.joinIntoString (","), "Guitar,Guitar,Keyboards,Keyboards,Drums,Bass,Strings,Synth");
    // The chosen stem is named after the version index and stem job id and is kept as FLAC.
    EXPECT_EQ (result.chosen, stems.getChildFile ("srv_v0_" + region.stemJobId + "_keys.flac")) << "kept as FLAC";
    EXPECT_NEAR (ond::stemLengthSeconds (result.chosen), region.length(), 0.01);
    // Guitar and Keyboards are each asked for twice but land as one file each: 8 plans, 6 files.
    EXPECT_EQ (stems.findChildFiles (juce::File::findFiles, false).size(), 6) << "a delivered stem is fetched once";
    EXPECT_GT (result.elapsedSeconds, 0.0);
}

TEST_F (StemJobsWithService, MaxStemOfAClipAndItsReuseForASecondInstrument)
{
    const auto status = generate();
    const auto clip = status["clips"][0]["clip"].toString();
    ASSERT_TRUE (clip.isNotEmpty());

    const auto bass = ond::SunoStemJob::run (p, guard, sunoStem (clip, "Bass"));
    ASSERT_EQ (bass.end, End::done) << bass.error;
    EXPECT_TRUE (bass.file.getFileName().startsWith ("suno_"));
    EXPECT_EQ (bass.file.getParentDirectory(), stems);
    EXPECT_EQ (bass.source, clip);

    // The stems reported for the clip are stored, so a second instrument can be matched to an
    // existing stem id instead of making a new stem.
    ond::SunoStemList list;
    list.replaceClip (bass.source, bass.ids, bass.names);
    const auto keysId = list.matchStemId (clip, "Keyboards");
    ASSERT_TRUE (keysId.isNotEmpty());

    auto reuse = sunoStem (clip, "Keyboards");
    // With a reuse id set, the job fetches that stem; the file name prefix tells a reused stem
    // from a new one.
    reuse.reuseStemId = keysId;
    const auto keys = ond::SunoStemJob::run (p, guard, reuse);
    ASSERT_EQ (keys.end, End::done) << keys.error;
    EXPECT_TRUE (keys.file.getFileName().startsWith ("reuse_"));
    EXPECT_GT (ond::stemLengthSeconds (keys.file), 1.0);
}

TEST_F (StemJobsWithService, FailuresThroughTheServiceSwitches)
{
    // Armed before generating, with a count of two, so the separation after generation still meets
    // the failure.
    armSwitch ("separate", "fail", 2);
    const auto status = generate();
    const auto region = ond::VersionRegion::fromClips (status["clips"], 1);
    const auto clip = status["clips"][1]["clip"].toString();

    auto separated = ond::SeparationJob::run (p, guard, separation (region, "Bass"));
    EXPECT_EQ (separated.error, "Separation failed on server");

    // A credit refusal on authorisation reaches the caller with its 402 status and the server's
    // text.
    armSwitch ("vocal_probe", "refuse_credits");
    separated = ond::SeparationJob::run (p, guard, separation (region, "Bass"));
    EXPECT_EQ (separated.error, "insufficient credits");
    EXPECT_EQ (separated.httpStatus, 402);

    armSwitch ("stem_suno", "fail");
    auto max = ond::SunoStemJob::run (p, guard, sunoStem (clip, "Drums"));
    EXPECT_EQ (max.end, End::failed);
    EXPECT_EQ (max.error, "simulated failure");

    armSwitch ("stem_suno", "no_job_id");
    max = ond::SunoStemJob::run (p, guard, sunoStem (clip, "Drums"));
    EXPECT_EQ (max.error, "The server is busy, please retry later");

    armSwitch ("stem_suno", "refuse_credits");
    max = ond::SunoStemJob::run (p, guard, sunoStem (clip, "Drums"));
    EXPECT_EQ (max.error, "insufficient credits");

    // No switch is armed any more, so the same request now completes.
    max = ond::SunoStemJob::run (p, guard, sunoStem (clip, "Drums"));
    EXPECT_EQ (max.end, End::done) << max.error;
}
