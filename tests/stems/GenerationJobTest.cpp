// The generation pipeline's jobs against the real local service: vocal check, vocal
// removal, generation with its captcha, and the side files they leave.

#include "GenerationPeer.h"
#include "SynthTakes.h"
#include "TestEnvironment.h"
#include "stems/GenerationFiles.h"
#include "stems/GenerationJob.h"
#include "stems/VocalJobs.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <future>
#include <mutex>

using ond::GenerationJob;
using End = ond::StemJob::Outcome::End;
using ondtest::SynthTakes;

namespace
{
/** Records what a generation tells its owner; a test may react to the captcha. */
struct RecordingListener final : GenerationJob::Listener
{
    // Every record is taken under lock, so callbacks from the job's thread and the test's later
    // reads never overlap.
    void raiseRing (float target) override { const std::lock_guard<std::mutex> l (lock); rings.push_back (target); }
    // The URL is kept before the hook runs, so a later fallback hook can build its path from it.
    void showCaptcha (const juce::String& url) override { note ("show"); captchaUrl = url; if (onCaptcha) onCaptcha (url); }
    void browserFallback() override { note ("fallback"); if (onFallback) onFallback(); }
    void captchaSolved() override { note ("solved"); }
    // The version is stored under the lock, but onVersion runs after the lock is released, so a
    // hook that cancels the job does not hold it.
    void versionReady (const GenerationJob::Version& v) override
    {
        note ("version " + juce::String (v.serverVersion));
        {
            const std::lock_guard<std::mutex> l (lock);
            versions.push_back (v);
        }
        if (onVersion)
            onVersion();
    }

    void note (const juce::String& e) { const std::lock_guard<std::mutex> l (lock); events.add (e); }

    std::mutex lock;
    std::vector<float> rings;
    juce::StringArray events;
    std::vector<GenerationJob::Version> versions;
    juce::String captchaUrl;
    // The hooks are empty by default and each callback checks before calling.
    std::function<void (const juce::String&)> onCaptcha;
    std::function<void()> onFallback;
    std::function<void()> onVersion;
};

// SetUp fails the test when the service is not running or sign-in gave no session; TearDown
// deletes the temporary folder.
class GenerationJobs : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (peer.ready()); }
    void TearDown() override { folder.deleteRecursively(); }

    // Each take is written as a synthetic recording named like part 0's recording.
    juce::File take (SynthTakes::Content content, double seconds = 25.0)
    {
        return SynthTakes::write (folder.getChildFile ("recording_p0.wav"), content, seconds);
    }

    // Every generation uses the same style, instrument, prompt and output folder, so a test sets
    // only the recording and the reuse or stem fields.
    GenerationJob::Result generate (GenerationJob::Request request)
    {
        request.style = "Funk";
        request.instrument = "Electric Gtr";
        request.prompt = "warm";
        request.outFolder = out;
        return GenerationJob::run (peer.host, guard, request, controls, listener);
    }

    ondtest::GenerationPeer peer;
    ond::JobGuard guard;
    GenerationJob::Controls controls;
    RecordingListener listener;
    juce::File folder = juce::File::createTempFile ("generation");
    juce::File out = folder.getChildFile ("p0/out");
    juce::File probe = folder.getChildFile ("p0/aligned/probe_p0.wav");
};
} // namespace

TEST_F (GenerationJobs, BandTakeIsCheckedThenGeneratesTwoVersions)
{
    const auto recording = take (SynthTakes::Content::band);
    std::vector<float> checkRing;
    // The lambda records each progress target the vocal check hands out.
    const auto check = ond::VocalJobs::check (peer.host, guard, recording, probe, [&] (float t) { checkRing.push_back (t); });

    ASSERT_EQ (check.end, End::done) << check.error;
    EXPECT_EQ (ond::VocalJobs::verdictOf (check), "NO_VOCALS");
    ASSERT_FALSE (checkRing.empty());
    // The check's targets must stay within 0.02 to 0.12, below the bands of vocal removal and
    // generation checked further down.
    for (auto t : checkRing)
        EXPECT_TRUE (t >= 0.02f && t <= 0.12f) << t;

    // Five excerpts of 3 s from a 25 s take.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> probeReader (formats.createReaderFor (probe));
    ASSERT_NE (probeReader, nullptr);
    // Five excerpts of 3 s at 44100 Hz make 5 × 3 × 44100 = 661500 frames.
    EXPECT_EQ (probeReader->lengthInSamples, 5 * 3 * 44100);
    EXPECT_EQ (probeReader->bitsPerSample, 16u);
    EXPECT_EQ (probeReader->numChannels, 2u);

    // The balance is read first so the charge of 10 can be checked at the end.
    const auto before = peer.availableCredits();
    GenerationJob::Request request;
    request.recording = recording;
    const auto result = generate (request);

    ASSERT_EQ (result.end, End::done) << result.error;
    EXPECT_EQ (result.delivered, 2);
    ASSERT_EQ (listener.versions.size(), 2u);
    EXPECT_TRUE (listener.versions[0].first);
    EXPECT_EQ (listener.versions[0].slot, 0);
    EXPECT_FALSE (listener.versions[1].first);
    EXPECT_EQ (listener.versions[1].slot, 1);
    // The two versions must carry different server versions.
    EXPECT_NE (listener.versions[0].serverVersion, listener.versions[1].serverVersion);
    EXPECT_TRUE (listener.versions[0].clipId.isNotEmpty());
    EXPECT_TRUE (listener.versions[0].clips.isArray());
    EXPECT_FALSE (listener.events.contains ("show"));

    ASSERT_FALSE (listener.rings.empty());
    for (auto t : listener.rings)
        EXPECT_TRUE (t >= 0.2f && t <= 0.75f) << t;

    const auto cover = juce::JSON::parse (out.getChildFile ("cover_clip.json"));
    EXPECT_TRUE (cover["id"].toString().isNotEmpty());
    EXPECT_EQ ((juce::int64) cover["recMod"], ond::GenerationFiles::modificationMs (recording));

    const auto ids = juce::JSON::parse (out.getChildFile ("clip_ids.json"));
    ASSERT_TRUE (ids.isArray());
    EXPECT_EQ (ids.size(), 2);
    // The list is ordered by server version, so entry 0 is the clip of the version numbered 0,
    // whichever of the two arrived first.
    EXPECT_EQ (ids[0].toString(), listener.versions[0].serverVersion == 0 ? listener.versions[0].clipId : listener.versions[1].clipId);

    EXPECT_EQ (peer.availableCredits(), before - 10) << "a delivered generation is charged";
}

TEST_F (GenerationJobs, UnchangedTakeRegeneratesFromItsCoverClip)
{
    // The first generation uploads the 21 s take and writes the cover clip that the regeneration
    // then reuses.
    const auto recording = take (SynthTakes::Content::band, 21.0);
    GenerationJob::Request upload;
    upload.recording = recording;
    ASSERT_EQ (generate (upload).end, End::done);

    const auto coverText = out.getChildFile ("cover_clip.json").loadFileAsString();
    const auto coverId = ond::GenerationFiles::reusableCoverClip (out, recording);
    ASSERT_TRUE (coverId.isNotEmpty());

    GenerationJob::Request regen;
    regen.recording = recording;
    // With regenClipId set, the job works from the stored cover clip, and the cover file must stay
    // as the first run left it.
    regen.regenClipId = coverId;
    listener.versions.clear();
    const auto again = generate (regen);
    EXPECT_EQ (again.end, End::done) << again.error;
    EXPECT_EQ (again.delivered, 2);
    EXPECT_EQ (out.getChildFile ("cover_clip.json").loadFileAsString(), coverText) << "the cover clip stays";

    // A touched take is a new take.
    recording.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (5));
    EXPECT_EQ (ond::GenerationFiles::reusableCoverClip (out, recording), "");
}

TEST_F (GenerationJobs, SungTakeWithBandGoesThroughVocalRemoval)
{
    const auto recording = take (SynthTakes::Content::voiceAndBand);
    const auto check = ond::VocalJobs::check (peer.host, guard, recording, probe, nullptr);
    ASSERT_EQ (check.end, End::done) << check.error;
    ASSERT_EQ (ond::VocalJobs::verdictOf (check), "VOCAL_INSTR");

    std::vector<float> ring;
    const auto removal = ond::VocalJobs::remove (peer.host, guard, recording, [&] (float t) { ring.push_back (t); });
    ASSERT_EQ (removal.end, End::done) << removal.error;
    // Vocal removal's targets sit between 0.12 and 0.2, after the check's band and before
    // generation's.
    for (auto t : ring)
        EXPECT_TRUE (t >= 0.12f && t <= 0.2f) << t;

    GenerationJob::Request request;
    request.recording = recording;
    // The removal's endpoint and job id tell the generation to work from the stem without vocals.
    request.stemUrl = removal.auth.endpoint;
    request.devocalJobId = removal.jobId;
    const auto result = generate (request);
    EXPECT_EQ (result.end, End::done) << result.error;
    EXPECT_EQ (result.delivered, 2);
}

TEST_F (GenerationJobs, SungTakeAloneIsVocalsOnly)
{
    const auto check = ond::VocalJobs::check (peer.host, guard, take (SynthTakes::Content::voice), probe, nullptr);
    ASSERT_EQ (check.end, End::done) << check.error;
    EXPECT_EQ (ond::VocalJobs::verdictOf (check), "VOCAL_ONLY");
    // A vocals-only verdict comes with a message text in the status.
    EXPECT_TRUE (check.status["message"].toString().isNotEmpty());
}

TEST_F (GenerationJobs, UnreadableTakeFailsBeforeAnyRequest)
{
    const auto notAudio = folder.getChildFile ("recording_p0.ogg");
    // 5000 characters of text under an .ogg name, which cannot be read as audio.
    notAudio.replaceWithText (juce::String::repeatedString ("not audio ", 500));
    const auto before = peer.availableCredits();

    const auto check = ond::VocalJobs::check (peer.host, guard, notAudio, probe, nullptr);
    EXPECT_EQ (check.end, End::failed);
    EXPECT_EQ (check.error, "Couldn't read the recording");
    // An unchanged balance shows the failure came before any job was authorised.
    EXPECT_EQ (peer.availableCredits(), before);
}

TEST_F (GenerationJobs, ServiceFaultsEndTheJobWithTheirTexts)
{
    const auto recording = take (SynthTakes::Content::band, 20.0);
    const auto credits = peer.availableCredits();

    // Each case arms one switch for the next generate job only, then expects its text and HTTP
    // status, nothing delivered and no charge.
    struct Case { const char* kind; const char* name; const char* error; int httpStatus; };
    for (const auto& c : { Case { "generate", "refuse_credits", "insufficient credits", 402 },
                           Case { "generate", "no_job_id", "The server is busy, please retry later", 200 },
                           Case { "generate", "fail", "simulated failure", 200 } })
    {
        peer.arm (c.kind, c.name);
        GenerationJob::Request request;
        request.recording = recording;
        const auto result = generate (request);
        EXPECT_EQ (result.end, End::failed) << c.name;
        EXPECT_EQ (result.error, c.error) << c.name;
        EXPECT_EQ (result.httpStatus, c.httpStatus) << c.name;
        EXPECT_EQ (result.delivered, 0) << c.name;
        EXPECT_EQ (peer.availableCredits(), credits) << c.name << ": nothing is charged";
    }

    peer.arm ("vocal_probe", "fail");
    EXPECT_EQ (ond::VocalJobs::check (peer.host, guard, recording, probe, nullptr).error, "simulated failure");

    peer.arm ("vocal_strip", "fail");
    // The check passes the server's failure text on, while removal reports a text of its own for a
    // failed job.
    EXPECT_EQ (ond::VocalJobs::remove (peer.host, guard, recording, nullptr).error, "vocal removal failed");

    peer.arm ("vocal_strip", "no_job_id");
    EXPECT_EQ (ond::VocalJobs::remove (peer.host, guard, recording, nullptr).error, "The server is busy, please retry later");
}

TEST_F (GenerationJobs, CaptchaIsShownThenSolved)
{
    peer.arm ("generate", "captcha");
    // The hook plays the embedded captcha page.
    listener.onCaptcha = [this] (const juce::String& url)
    {
        // What the embedded page does: report itself rendered, then the user passes the check.
        const auto path = url.fromFirstOccurrenceOf ("127.0.0.1", false, false).fromFirstOccurrenceOf ("/", true, false);
        // A detached thread lets the callback return so the job can keep polling; the solve
        // arrives 1 s after the rendered report.
        std::thread ([this, path] {
            peer.postToStemServer (path + "/rendered");
            juce::Thread::sleep (1000);
            peer.postToStemServer (path);
        }).detach();
    };

    GenerationJob::Request request;
    request.recording = take (SynthTakes::Content::band, 20.0);
    const auto result = generate (request);

    EXPECT_EQ (result.end, End::done) << result.error;
    EXPECT_EQ (listener.events[0], "show");
    EXPECT_EQ (listener.events[1], "solved") << "a rendered page never moves to the browser";
    EXPECT_TRUE (listener.captchaUrl.startsWith (peer.service.stemUrl() + "/captcha/"));
    EXPECT_EQ (result.delivered, 2);
}

TEST_F (GenerationJobs, CaptchaPageThatNeverRendersMovesToTheBrowserOnce)
{
    peer.arm ("generate", "captcha");
    std::atomic<int> fallbacks { 0 };
    // No onCaptcha hook is set here, so nothing reports the page rendered and the job falls back
    // to the browser.
    listener.onFallback = [&]
    {
        // The browser solves it a little later; meanwhile the job keeps polling.
        const auto path = listener.captchaUrl.fromFirstOccurrenceOf ("127.0.0.1", false, false).fromFirstOccurrenceOf ("/", true, false);
        // Only the first fallback starts the solving thread; the count is checked to prove the job
        // falls back once.
        if (fallbacks++ == 0)
            std::thread ([this, path] { juce::Thread::sleep (1500); peer.postToStemServer (path); }).detach();
    };

    GenerationJob::Request request;
    request.recording = take (SynthTakes::Content::band, 20.0);
    const auto result = generate (request);

    EXPECT_EQ (result.end, End::done) << result.error;
    EXPECT_EQ (fallbacks.load(), 1);
    // The whole event order is checked: show, fallback, solved, then both versions.
    EXPECT_EQ (listener.events.joinIntoString (","), "show,fallback,solved,version 0,version 1");
}

TEST_F (GenerationJobs, CaptchaCancelWithdrawsTheJob)
{
    peer.arm ("generate", "captcha");
    // The cancel flag is set from inside the captcha callback, while the job is waiting on it.
    listener.onCaptcha = [this] (const juce::String&) { controls.captchaCancelled = true; };
    const auto before = peer.availableCredits();

    GenerationJob::Request request;
    request.recording = take (SynthTakes::Content::band, 20.0);
    const auto result = generate (request);

    EXPECT_EQ (result.end, End::failed);
    EXPECT_EQ (result.error, "cancelled");
    EXPECT_EQ (peer.availableCredits(), before) << "the cancelled job's credits come back";
}

TEST_F (GenerationJobs, ClosedWindowEndsTheJobQuietlyAndWithdrawsIt)
{
    // The "slow" switch gets its value passed through as given, so the job is still running when
    // the window closes.
    peer.arm ("generate", "slow", "30");
    const auto before = peer.availableCredits();
    listener.onCaptcha = nullptr;

    GenerationJob::Request request;
    request.recording = take (SynthTakes::Content::band, 20.0);
    // The job runs on another thread so this thread can watch the balance and cancel it.
    auto running = std::async (std::launch::async, [&] { return generate (request); });

    // Held credits are not available, so the balance drops by 10 once the job has been authorised.
    EXPECT_TRUE (ondtest::runMessageLoopUntil ([&] { return peer.availableCredits() == before - 10; }, 20000))
        << "the job holds its credits while it runs";
    // Cancelling the guard is the window closing: the job must end quietly and its credits must
    // come back.
    guard.cancel();
    const auto result = running.get();

    EXPECT_EQ (result.end, End::quiet);
    EXPECT_EQ (peer.availableCredits(), before);
}

TEST_F (GenerationJobs, WindowClosedOnceAVersionWasHandedOverLeavesTheJobPaid)
{
    // The window takes the version, then closes while the server still works on the job.
    peer.arm ("generate", "slow", "10");
    const auto before = peer.availableCredits();
    // The guard is cancelled from inside the first versionReady, after a version has been handed
    // over.
    listener.onVersion = [this] { guard.cancel(); };

    GenerationJob::Request request;
    request.recording = take (SynthTakes::Content::band, 20.0);
    const auto result = generate (request);

    EXPECT_EQ (result.end, End::quiet);
    // At least one version, since the cancel may land before the second arrives.
    EXPECT_GE (result.delivered, 1);
    EXPECT_EQ (peer.availableCredits(), before - 10) << "a generation whose version was kept is not withdrawn";
}

TEST_F (GenerationJobs, SubmissionWithoutAnswerIsSentAgain)
{
    // The stem server holds the first submission open without answering: the request times
    // out (30 s without a byte), is sent again and the check goes through.
    peer.arm ("vocal_probe", "no_answer");
    const auto check = ond::VocalJobs::check (peer.host, guard, take (SynthTakes::Content::band, 20.0), probe, nullptr);

    EXPECT_EQ (check.end, End::done) << check.error;
    // FakeJobHost sets authConfirmed through setServiceReachable.
    EXPECT_TRUE (peer.host.authConfirmed.load()) << "the second attempt reached the server";
}
