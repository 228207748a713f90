/*
 * Tests the stem server helpers against scripted peers and a closed port: the health probe, the
 * download that names a stem after its content, and the opening of a request with retries. A fake
 * clock counts each 100 ms wait step and can jump forward to pass a deadline. A job guard can be
 * cancelled from a sleep hook to close the window mid-wait. The fake host records whether
 * authorisation was confirmed, which only a download or request that got through is expected to
 * do.
 */
#include "stems/StemServer.h"
#include "stems/StemJob.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include "FakeJobHost.h"
#include "ScriptedPeer.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <thread>

using ondtest::ScriptedPeer;

namespace
{
// Pads the given leading bytes with 'x' to size, so each body is well over the 1000-byte reuse
// threshold.
std::string bytesStartingWith (const std::string& magic, size_t size = 4000)
{
    auto data = magic;
    data.resize (size, 'x');
    return data;
}

struct StemFixture : ::testing::Test
{
    StemFixture() { folder.createDirectory(); }

    ~StemFixture() override { folder.deleteRecursively(); }

    // Downloads with a 2 s connection timeout and returns the file actually written, whose
    // extension may differ from the target's.
    juce::File download (const juce::String& url, const juce::File& target)
    {
        return ond::downloadStemAutoExt (guard, p, juce::URL (url),
                                         juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                             .withConnectionTimeoutMs (2000),
                                         target);
    }

    ondtest::FakeClock clock;
    // The host shares the fixture's clock, so the helpers' waits are counted and cost no real
    // time.
    ondtest::FakeJobHost p { clock };
    ond::JobGuard guard;
    juce::File folder = juce::File::createTempFile ("stems");
};

using StemServerReachable = StemFixture;
using DownloadStem = StemFixture;
using OpenWithRetry = StemFixture;
} // namespace

// Any HTTP answer, even 404 or 500, counts as reachable and needs no wait; only a failed
// connection is retried.
TEST_F (StemServerReachable, AnyAnswerCountsOnlyAFailedConnectionDoesNot)
{
    for (const auto status : { 200, 404, 500 })
    {
        ScriptedPeer server;
        server.reply ("/health", status, "");
        EXPECT_TRUE (ond::stemServerReachable (guard, server.url(), clock)) << status;
    }

    EXPECT_EQ (clock.sleeps.load(), 0);
    EXPECT_FALSE (ond::stemServerReachable (guard, ondtest::closedPortUrl(), clock));
    EXPECT_EQ (clock.sleeps.load(), 50) << "five attempts, each followed by 10 steps of 100 ms";

    clock.sleeps = 0;
    // Cancelling at the third step makes the probe stop right there.
    clock.onSleep = [this] (int n) { if (n == 3) guard.cancel(); };
    EXPECT_FALSE (ond::stemServerReachable (guard, ondtest::closedPortUrl(), clock));
    EXPECT_EQ (clock.sleeps.load(), 3) << "a closed window ends the probe within one step";
}

// The first bytes choose the extension, whatever the target had; bytes that match none of the
// other cases are saved as mp3.
TEST_F (DownloadStem, NamedAfterItsContent)
{
    const struct { const char* name; std::string body; const char* ext; } cases[] = {
        { "flac", bytesStartingWith ("fLaC"), "flac" },
        { "wav", bytesStartingWith ("RIFF"), "wav" },
        { "ogg", bytesStartingWith ("OggS"), "ogg" },
        { "id3", bytesStartingWith ("ID3"), "mp3" },
        { "framesync", bytesStartingWith ("\xff\xfb"), "mp3" },
        { "unknown", bytesStartingWith ("????"), "mp3" },
    };

    ScriptedPeer server;

    for (const auto& c : cases)
    {
        server.reply (std::string ("/download/job/") + c.name, 200, c.body, "application/octet-stream");
        const auto target = folder.getChildFile (juce::String ("stem_") + c.name + ".mp3");

        const auto file = download (server.url() + "/download/job/" + c.name, target);
        // The returned file is the target with the chosen extension, holding every byte sent.
        EXPECT_EQ (file, target.withFileExtension (c.ext)) << c.name;
        EXPECT_EQ (file.getSize(), (juce::int64) c.body.size()) << c.name;
        // No partial ".part" file is left beside the result.
        EXPECT_FALSE (target.withFileExtension ("part").exists()) << c.name;
    }

    EXPECT_TRUE (p.authConfirmed.load());
}

// The job id and stem name are taken as path segments as they stand, so a space is sent and
// "../secret" reaches that very route instead of a parent path.
TEST_F (DownloadStem, NamesWithSpacesOrSlashesAddressExactlyThatFile)
{
    ScriptedPeer server;
    server.reply ("/download/j 1/Lead Guitar", 200, bytesStartingWith ("RIFF"), "audio/wav");
    server.reply ("/download/j 1/../secret", 200, bytesStartingWith ("OggS"), "audio/ogg");

    const auto guitar = ond::downloadStemAutoExt (guard, p, ond::StemJob::downloadUrl (server.url(), "j 1", "Lead Guitar"),
                                                  ond::StemJob::downloadOptions(), folder.getChildFile ("guitar"));
    EXPECT_EQ (guitar, folder.getChildFile ("guitar.wav"));

    const auto secret = ond::downloadStemAutoExt (guard, p, ond::StemJob::downloadUrl (server.url(), "j 1", "../secret"),
                                                  ond::StemJob::downloadOptions(), folder.getChildFile ("secret"));
    EXPECT_EQ (secret, folder.getChildFile ("secret.ogg"));
    EXPECT_EQ (server.hits ("/download/j 1/../secret"), 1);
}

// A file of the same stem already present with any extension and more than 1000 bytes is returned
// without a request.
TEST_F (DownloadStem, ReusesAFileOfMoreThan1000Bytes)
{
    ScriptedPeer server;
    server.reply ("/download/job/bass", 200, bytesStartingWith ("RIFF"), "audio/wav");
    const auto target = folder.getChildFile ("bass");

    folder.getChildFile ("bass.flac").replaceWithData (std::string (1001, 'a').data(), 1001);
    EXPECT_EQ (download (server.url() + "/download/job/bass", target), folder.getChildFile ("bass.flac"));
    EXPECT_EQ (server.hits ("/download/job/bass"), 0);

    // At exactly 1000 bytes the old file does not count, so the stem is fetched and named by its
    // content as .wav.
    folder.getChildFile ("bass.flac").replaceWithData (std::string (1000, 'a').data(), 1000);
    EXPECT_EQ (download (server.url() + "/download/job/bass", target), folder.getChildFile ("bass.wav"));
    EXPECT_EQ (server.hits ("/download/job/bass"), 1);
}

// The first answer is a 404 page, the second stops halfway through an announced length, and the
// third is whole; the first two are discarded and retried.
TEST_F (DownloadStem, AShortOrRefusedDownloadIsDeletedAndRetried)
{
    const auto body = bytesStartingWith ("OggS", 50000);
    std::atomic<int> calls { 0 };

    ScriptedPeer server;
    server.on ("/download/job/drums", [&] (const httplib::Request&, httplib::Response& res)
    {
        const auto call = ++calls;

        // A refusal with a sizeable body must not be taken for a stem.
        if (call == 1)
        {
            res.status = 404;
            res.set_content (std::string (5000, 'e'), "text/html");
            return;
        }

        // The second answer announces the whole length and ends halfway.
        res.set_content_provider (body.size(), "audio/ogg", [&body, call] (size_t offset, size_t, httplib::DataSink& sink)
        {
            // Returning false drops the connection after about 25000 of the 50000 announced bytes,
            // so the copy comes up short.
            if (call == 2 && offset >= body.size() / 2)
                return false;

            const auto n = std::min<size_t> (8192, body.size() - offset);
            sink.write (body.data() + offset, n);
            return true;
        });
    });

    const auto start = clock.nowMs();
    const auto file = download (server.url() + "/download/job/drums", folder.getChildFile ("drums"));

    EXPECT_EQ (file, folder.getChildFile ("drums.ogg"));
    EXPECT_EQ (file.getSize(), (juce::int64) body.size());
    EXPECT_EQ (calls.load(), 3);
    // Two retries with a 3000 ms wait before each move the fake clock by 6000 ms.
    EXPECT_EQ (clock.nowMs() - start, 2 * 3000) << "3 s between attempts";
    EXPECT_TRUE (p.authConfirmed.load());
}

TEST_F (DownloadStem, GivesUpAfterThirtyMinutesOrWhenTheWindowCloses)
{
    const auto url = ondtest::closedPortUrl() + "/download/job/x";
    const auto start = clock.nowMs();
    // At the 30th step the clock jumps 30 minutes past the start; the attempt after that is the
    // last, so exactly 30 steps are slept and nothing is returned.
    clock.onSleep = [this, start] (int n) { if (n == 30) clock.now = start + 30 * 60 * 1000; };

    EXPECT_EQ (download (url, folder.getChildFile ("x")), juce::File());
    EXPECT_EQ (clock.sleeps.load(), 30) << "the attempt after the deadline is the last";
    EXPECT_FALSE (p.authConfirmed.load());

    clock.sleeps = 0;
    // Cancelling the guard during the 40th wait ends the download with no file.
    clock.onSleep = [this] (int n) { if (n == 40) guard.cancel(); };
    EXPECT_EQ (download (url, folder.getChildFile ("x")), juce::File());
    EXPECT_EQ (clock.sleeps.load(), 40);
}

TEST_F (DownloadStem, AClosedWindowStopsADownloadFromADrippingServerAtOnce)
{
    // The stem drips forever, faster than curl's low-speed limit.
    ScriptedPeer server;
    server.drip ("/download/job/slow");
    // Keeps the dripping route within the limit given in its construction so the test cannot hang
    // on it.
    const ondtest::DripCutoff cutoff (server, 10000);
    const auto target = folder.getChildFile ("slow");

    // Starts as a path the download never returns, so an unchanged value would show through the
    // check below.
    juce::File file { "/not/returned" };
    std::thread job ([&] { file = download (server.url() + "/download/job/slow", target); });

    ASSERT_TRUE (ondtest::runMessageLoopUntil ([&] { return server.hits ("/download/job/slow") > 0; }));
    // The wait lets the copy start before the window is closed.
    juce::Thread::sleep (300); // a few drips into the copy

    const auto cancelled = juce::Time::getMillisecondCounterHiRes();
    guard.cancel();
    job.join();

    // Measured in real time: cancelling must cut the copy off within a second, leave no file in
    // the folder and not retry.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - cancelled, 1000.0) << "the download did not wait for the server";
    EXPECT_EQ (file, juce::File()) << file.getFullPathName();
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), 0) << "nothing of the stem is left";
    EXPECT_EQ (server.hits ("/download/job/slow"), 1);
}

// The request first goes to a closed port; at the 60th wait a server is started on that same port
// and the retried request gets its answer.
TEST_F (OpenWithRetry, RetriesUntilTheServerAnswers)
{
    const auto url = ondtest::closedPortUrl();
    const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inPostData).withConnectionTimeoutMs (2000);
    std::unique_ptr<ScriptedPeer> server;

    clock.onSleep = [&] (int n)
    {
        if (n == 60)
        {
            // The port is the number after the last colon of the closed-port URL.
            server = std::make_unique<ScriptedPeer> (url.fromLastOccurrenceOf (":", false, false).getIntValue());
            server->reply ("/generate", 200, R"({"job_id": "j1"})");
        }
    };

    auto request = ond::openWithRetry (guard, p, juce::URL (url + "/generate").withParameter ("job_token", "t"), options);
    ASSERT_NE (request, nullptr);
    EXPECT_EQ (request->body()->readEntireStreamAsString(), R"({"job_id": "j1"})");
    EXPECT_EQ (clock.sleeps.load(), 60);
    EXPECT_TRUE (p.authConfirmed.load());

    // The open request is released before the server it reads from is stopped.
    request.reset();
    server.reset();
    clock.sleeps = 0;
    const auto start = clock.nowMs();
    // With no server, the 30-minute deadline passed at step 30 ends the retries with no request.
    clock.onSleep = [this, start] (int n) { if (n == 30) clock.now = start + 30 * 60 * 1000; };

    EXPECT_EQ (ond::openWithRetry (guard, p, juce::URL (url + "/generate"), options), nullptr);
    EXPECT_EQ (clock.sleeps.load(), 30) << "the attempt after the deadline is the last";
    EXPECT_FALSE (p.authConfirmed.load());
}

// A WAV with integer samples is kept as FLAC and a 32-bit float WAV stays WAV; either way the kept
// file must decode to the same samples and bit depth.
TEST_F (DownloadStem, AWavStemIsKeptAsFlacWithTheSameSamplesWhereFlacHoldsThem)
{
    struct Case { const char* name; int bits; bool asFloat; const char* kept; };
    ScriptedPeer server;

    for (const auto& c : { Case { "pcm16", 16, false, "flac" }, Case { "pcm24", 24, false, "flac" },
                           Case { "float32", 32, true, "wav" } })
    {
        SCOPED_TRACE (c.name);
        // A bass line with noise on top, as a separated stem sounds.
        juce::AudioBuffer<float> stem (2, 44100 * 3);
        // A fixed seed makes the noise the same on every run.
        juce::Random random (5);
        // 0.0157 rad per sample at 44100 Hz is about 110 Hz on channel 0 and about 220 Hz on
        // channel 1, with noise of at most ±0.005 added.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < stem.getNumSamples(); ++i)
                stem.setSample (ch, i, 0.4f * (float) std::sin (0.0157 * i * (ch + 1)) + 0.01f * (random.nextFloat() - 0.5f));

        // The writer is scoped so that its destruction finishes the WAV in memory before the bytes
        // are served.
        juce::MemoryBlock wav;
        {
            juce::WavAudioFormat format;
            // The JUCE writer takes ownership of the memory stream it is given.
            std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
                new juce::MemoryOutputStream (wav, false), 44100.0, 2, c.bits, {}, 0));
            ASSERT_NE (writer, nullptr);
            writer->writeFromAudioSampleBuffer (stem, 0, stem.getNumSamples());
        }

        server.reply (std::string ("/download/job/") + c.name, 200, std::string ((const char*) wav.getData(), wav.getSize()),
                      "audio/wav");
        const auto target = folder.getChildFile (juce::String ("stem_") + c.name);
        const auto file = download (server.url() + "/download/job/" + c.name, target);
        ASSERT_EQ (file, target.withFileExtension (c.kept));
        // Exactly one file for the stem, so no WAV is left behind beside the FLAC.
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "stem_" + juce::String (c.name) + ".*").size(), 1);

        // The very samples the service sent.
        const auto wavCopy = folder.getChildFile ("sent.wav");
        // The sent bytes are written out because the readers open files.
        wavCopy.replaceWithData (wav.getData(), wav.getSize());
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> sent (formats.createReaderFor (wavCopy)), kept (formats.createReaderFor (file));
        ASSERT_TRUE (sent != nullptr && kept != nullptr);
        ASSERT_EQ (kept->lengthInSamples, sent->lengthInSamples);
        EXPECT_EQ (kept->bitsPerSample, sent->bitsPerSample);

        // Both are read whole into float buffers and compared sample by sample for exact equality.
        juce::AudioBuffer<float> a (2, (int) sent->lengthInSamples), b (2, (int) kept->lengthInSamples);
        sent->read (&a, 0, a.getNumSamples(), 0, true, true);
        kept->read (&b, 0, b.getNumSamples(), 0, true, true);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "channel " << ch << ", sample " << i;

        // Prints the kept-to-sent size ratio to three decimals for information; it is not checked.
        std::cout << c.name << ": " << file.getSize() << " bytes kept for " << wav.getSize() << " sent ("
                  << juce::String ((double) file.getSize() / (double) wav.getSize(), 3) << ")\n";
        wavCopy.deleteFile();
    }
}
