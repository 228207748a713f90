// A workflow's job on the processor's job runner, driven through a fake window: success and
// failure, a result that went stale, a closed window, a processor that goes away mid-job.

#include "ProcessorInternals.h"
#include "FakeWorkflowView.h"
#include "ScriptedPeer.h"
#include "TestEnvironment.h"
#include "account/AccountTestSupport.h"
#include "stems/StemJob.h"
#include "stems/StemServer.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace
{
/** A workflow of the tests: measures a file on a worker and shows its size, or fails the way
    a job fails (the out-of-credit prompt first, else an error). The worker waits for `go`.
*/
class SizeFlow : public ond::Workflow
{
public:
    using Workflow::Workflow;

    /** Measures `file`; a non-zero `httpStatus` makes the job fail with that status. */
    void measure (const juce::File& file, int httpStatus = 0)
    {
        // The busy flag is handed to startJob with the job; go and the progress ring are shared
        // pointers captured by value, so the worker keeps both alive.
        startJob (live.busy.stemBusy,
                  [this, file, httpStatus, go = go, ring = live.rings.stem] (ond::JobRunner::Context& job) -> ond::JobRunner::Completion
                  {
                      // Set first, so a test knows the worker has started once the ring reads
                      // above zero.
                      ring->store (0.5f); // progress, shared with the window's timer

                      // Waits in 20 ms slices; once the job stops being active it returns an empty
                      // completion instead of waiting for go forever.
                      while (! go->wait (20))
                          if (! job.active())
                              return {};

                      // Success needs no forced status and a file that exists, so a missing file
                      // fails even without an HTTP status.
                      const bool ok = httpStatus == 0 && file.existsAsFile();
                      const auto size = file.getSize();
                      // The returned closure is what the runner calls back later from the message
                      // loop; the worker itself never touches the window.
                      return [this, ok, size, httpStatus] { finish (ok, size, httpStatus); };
                  });
    }

    // Manual-reset, so once signalled it lets every later wait through.
    std::shared_ptr<juce::WaitableEvent> go = std::make_shared<juce::WaitableEvent> (true);
    int completions = 0;

private:
    void finish (bool ok, juce::int64 size, int httpStatus)
    {
        // Counted before anything else, so success and failure both count as a completion.
        ++completions;

        if (ok)
        {
            live.stemNames.add (juce::String (size));
            window.setStatus ("Measured " + juce::String (size) + " bytes", false);
        }
        else if (! window.showOutOfCreditsIfNeeded (httpStatus, {}))
        {
            window.setError ("Couldn't measure");
        }

        window.updateFlowGating();
    }
};

/** Runs the message loop for `ms` whatever happens, so posted completions get their chance. */
void pump (int ms = 300)
{
    // The condition is never true, so the loop always runs for the full time.
    ondtest::runMessageLoopUntil ([] { return false; }, ms);
}

struct Bench
{
    // Built first: the flow is constructed on its context, and the references below point into it.
    ondtest::WorkflowBench bench { ondtest::offlineAddresses() };
    SizeFlow flow { bench.context };
    ondtest::FakeWorkflowView& window = bench.window;
    ond::LiveSession& live = bench.live;
};

juce::File fileOfBytes (int n)
{
    auto f = juce::File::createTempFile (".bin");
    // n zero bytes, so the file's size is exactly n.
    juce::MemoryBlock bytes ((size_t) n, true);
    f.replaceWithData (bytes.getData(), bytes.getSize());
    return f;
}
} // namespace

TEST (WorkflowJobs, AWorkflowRunsItsJobThroughTheFakeWindow)
{
    const auto present = fileOfBytes (1234);
    // The missing case uses a sibling name that is never created; status 402 gives the
    // out-of-credit prompt instead of an error.
    const struct { const char* name; juce::File file; int httpStatus; const char* status; const char* error; int offered; } cases[] = {
        { "success", present, 0, "Measured 1234 bytes", nullptr, 0 },
        { "failure", present.getSiblingFile ("missing.bin"), 0, nullptr, "Couldn't measure", 0 },
        { "out of credit", present, 402, nullptr, nullptr, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Bench b;
        b.flow.measure (c.file, c.httpStatus);

        EXPECT_TRUE (b.live.busy.stemBusy);
        // Starting the job already refreshes the gating, because the busy flag is now set.
        EXPECT_GE (b.window.gatingRefreshes, 1);
        ASSERT_TRUE (ondtest::runMessageLoopUntil ([&] { return b.live.rings.stem->load() > 0.0f; }));
        EXPECT_EQ (b.flow.completions, 0) << "the job waits for go";

        b.flow.go->signal();
        ASSERT_TRUE (ondtest::runMessageLoopUntil ([&] { return b.flow.completions > 0; }));

        EXPECT_FALSE (b.live.busy.stemBusy);
        // With no status expected, "-" is looked up, which must then be absent.
        EXPECT_EQ (b.window.statuses.contains (c.status != nullptr ? c.status : "-"), c.status != nullptr);
        EXPECT_EQ (b.window.errors.joinIntoString ("|"), c.error != nullptr ? c.error : "");
        EXPECT_EQ (b.window.outOfCreditsOffered, c.offered);
        EXPECT_EQ (b.live.stemNames.size(), c.status != nullptr ? 1 : 0);
    }

    present.deleteFile();
}

TEST (WorkflowJobs, AStaleResultChangesNothingButItsBusyFlag)
{
    const auto present = fileOfBytes (10);
    const struct { const char* name; std::function<void (OndalureAudioProcessor&)> meanwhile; } cases[] = {
        { "the part's result was replaced", [] (OndalureAudioProcessor& p) { p.partJobs().resultReplaced (0); } },
        { "a project was restored", [] (OndalureAudioProcessor& p) { p.partJobs().allResultsReplaced(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Bench b;
        b.flow.measure (present);
        // Read after the start, so exactly one later refresh is allowed: the one that clears the
        // busy flag.
        const auto refreshes = b.window.gatingRefreshes;

        // Marks the job's result as replaced before the worker is let go, so its completion is
        // dropped.
        c.meanwhile (b.bench.processor);
        b.flow.go->signal();
        ASSERT_TRUE (ondtest::runMessageLoopUntil ([&] { return ! b.live.busy.stemBusy; }));
        pump (100);

        EXPECT_EQ (b.flow.completions, 0);
        EXPECT_TRUE (b.window.statuses.isEmpty());
        EXPECT_TRUE (b.window.errors.isEmpty());
        EXPECT_TRUE (b.live.stemNames.isEmpty());
        EXPECT_EQ (b.window.gatingRefreshes, refreshes + 1) << "the cleared flag is shown";
    }

    present.deleteFile();
}

TEST (WorkflowJobs, AJobThatThrowsReleasesItsFlagAndTellsTheStatusLineWhy)
{
    const struct { const char* name; std::function<void()> fail; const char* shown; } cases[] = {
        { "an error", [] { throw std::runtime_error ("render"); }, "render" },
        { "out of memory", [] { throw std::bad_alloc(); }, "out of memory" },
        { "anything else", [] { throw 42; }, "unexpected error" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Bench b;
        // Started straight on the context's runner for part 0's tag; the third callback clears
        // renderInFlight, and the test waits for it after the throw.
        b.bench.context.jobs.start (b.bench.processor.partJobs().tagFor (0),
                             [fail = c.fail] (ond::JobRunner::Context&) -> ond::JobRunner::Completion { fail(); return {}; },
                             [&b] { b.live.busy.renderInFlight = false; });
        // Set after the start; only that callback clears it again.
        b.live.busy.renderInFlight = true;

        ASSERT_TRUE (ondtest::runMessageLoopUntil ([&] { return ! b.live.busy.renderInFlight; }));
        EXPECT_TRUE (b.window.statuses.isEmpty());
        ASSERT_EQ (b.window.errors.size(), 1);
        // The error line carries what() for a standard exception, "out of memory" for bad_alloc
        // and "unexpected error" for any other thrown value.
        EXPECT_TRUE (b.window.errors[0].contains (c.shown)) << b.window.errors[0];
    }
}

TEST (WorkflowJobs, AJobRunsOnWithTheWindowClosedAndLandsInItsPart)
{
    Bench b;
    const auto file = fileOfBytes (5);
    b.flow.go->reset();
    b.flow.measure (file);
    ASSERT_EQ (b.bench.processor.partJobs().runningJobs(), 1);

    // With the window detached, finish still writes the part's live session, so the result
    // survives without a window.
    b.bench.processor.engine().detach (b.window); // the window closes mid-job
    b.flow.go->signal();

    ASSERT_TRUE (ondtest::runMessageLoopUntil ([&] { return b.flow.completions == 1; }));
    EXPECT_FALSE (b.live.busy.stemBusy);
    EXPECT_EQ (b.live.stemNames, juce::StringArray ("5"));
    EXPECT_EQ (b.live.status.text, "Measured 5 bytes") << "kept for the window that opens next";
    EXPECT_TRUE (b.window.statuses.isEmpty()) << "a closed window is told nothing";

    // Reattached so the bench tears down with its window in place.
    b.bench.processor.engine().attach (b.window);
    file.deleteFile();
}

TEST (WorkflowJobs, AJobLandsInItsPartWhileAnotherPartIsShown)
{
    Bench b;
    const auto file = fileOfBytes (7);
    b.flow.go->reset();
    b.flow.measure (file);

    auto& engine = b.bench.processor.engine();
    engine.addPart();
    // The window now shows part 1 while part 0's job is still waiting for go.
    engine.showPart (1);
    const auto shownBefore = b.window.statuses.size();
    b.flow.go->signal();

    ASSERT_TRUE (ondtest::runMessageLoopUntil ([&] { return b.flow.completions == 1; }));
    EXPECT_EQ (b.live.stemNames, juce::StringArray ("7")) << "the first part holds its result";
    EXPECT_TRUE (engine.part (1).live.stemNames.isEmpty());
    EXPECT_EQ (b.window.statuses.size(), shownBefore) << "the shown part's status line is its own";

    engine.showPart (0);
    EXPECT_EQ (b.live.status.text, "Measured 7 bytes");
    file.deleteFile();
}

TEST (WorkflowJobs, ARestoreEndsThePartsJobsWithoutACallback)
{
    Bench b;
    // An empty temp file; the job is never signalled.
    b.flow.measure (juce::File::createTempFile (".bin"));
    ASSERT_EQ (b.bench.processor.partJobs().runningJobs(), 1);

    // The job never gets its go: the restore's new part work takes over.
    OndalureAudioProcessor source { ondtest::offlineAddresses() };
    juce::MemoryBlock state;
    source.getStateInformation (state);
    b.bench.processor.setStateInformation (state.getData(), (int) state.getSize());

    // The restore ends the job: its loop sees the job inactive and returns without a completion.
    ASSERT_TRUE (ondtest::runMessageLoopUntil ([&] { return b.bench.processor.partJobs().runningJobs() == 0; }));
    pump();
    EXPECT_EQ (b.flow.completions, 0);
    EXPECT_TRUE (b.window.statuses.isEmpty());
}

TEST (WorkflowJobs, AProcessorGoingAwayWaitsForAJobInARequestAndDropsItsCompletion)
{
    ondtest::SilentPeer service;
    auto processor = std::make_unique<OndalureAudioProcessor> (ondtest::offlineAddresses());
    ondtest::useAccountService (*processor, service.url());
    {
        // The account fields are written under the auth lock, giving the processor a session so
        // the authorisation really sends a request; the 1500 ms time-out bounds that request.
        const juce::ScopedLock sl (ondtest::internals (*processor).account.authLock);
        ondtest::internals (*processor).account.authClient.sessionToken = "tok-session";
        ondtest::internals (*processor).account.authClient.timeoutMs = 1500;
        ondtest::internals (*processor).hasSession = true;
    }

    // A job scope standing in for a window on part jobs.
    auto window = std::make_unique<ond::JobRunner::Scope> (processor->partJobs());
    auto inRequest = std::make_shared<std::atomic<bool>> (false);
    auto requestEnded = std::make_shared<std::atomic<double>> (0.0);
    auto called = std::make_shared<std::atomic<bool>> (false);

    // Both the returned completion and the third callback set the same flag, so either running
    // after the processor is gone would show up.
    window->start (processor->partJobs().tagFor (0),
                   [p = processor.get(), inRequest, requestEnded, called] (ond::JobRunner::Context&) -> ond::JobRunner::Completion
                   {
                       inRequest->store (true);
                       // No answer comes: the request runs into its time-out, then the
                       // authorisation would wait and retry for half an hour.
                       p->authorizeJobRetry ("generate");
                       requestEnded->store (juce::Time::getMillisecondCounterHiRes());
                       return [called] { *called = true; };
                   },
                   [called] { *called = true; });

    ASSERT_TRUE (ondtest::runMessageLoopUntil ([&] { return inRequest->load(); }));
    // 200 ms into the request before the processor is destroyed.
    juce::Thread::sleep (200);

    // The destructor must block until the worker leaves the request, which stamps requestEnded
    // before it returns.
    processor.reset();
    const auto returned = juce::Time::getMillisecondCounterHiRes();

    ASSERT_GT (requestEnded->load(), 0.0) << "the destructor waited for the job";
    EXPECT_LT (returned - requestEnded->load(), 500.0) << "and no longer than its request";
    pump();
    EXPECT_FALSE (called->load());
    // Reset only after the runner is gone.
    window.reset(); // a scope that outlived its runner only marks itself closed
}

TEST (WorkflowJobs, RequestsToADrippingServerEndWhenTheirWindowOrProcessorGoesAway)
{
    // Every answer drips forever, faster than curl's low-speed limit: only an abort ends it.
    enum class Request { stemDownload, accountHeartbeat };
    enum class Away { window, processor };
    // Each case pairs one request with what goes away while its answer is still dripping in.
    const struct { const char* name; Request request; Away away; const char* path; } cases[] = {
        { "the window closes during a stem download", Request::stemDownload, Away::window, "/download/job/slow" },
        { "the processor goes away during a stem download", Request::stemDownload, Away::processor, "/download/job/slow" },
        { "the processor goes away during a heartbeat", Request::accountHeartbeat, Away::processor, "/api/auth/heartbeat" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ondtest::ScriptedPeer server;
        server.drip (c.path);
        const ondtest::DripCutoff cutoff (server, 10000);

        auto processor = std::make_unique<OndalureAudioProcessor> (ondtest::offlineAddresses());
        ondtest::useAccountService (*processor, server.url());
        {
            const juce::ScopedLock sl (ondtest::internals (*processor).account.authLock);
            ondtest::internals (*processor).account.authClient.sessionToken = "tok-session";
            ondtest::internals (*processor).hasSession = true;
        }

        auto window = std::make_unique<ond::JobRunner::Scope> (processor->partJobs());
        const auto target = juce::File::createTempFile ("stem");

        // The download runs as a job under the window's scope; the heartbeat is started by the
        // processor itself, outside any scope.
        if (c.request == Request::stemDownload)
            window->start (processor->partJobs().tagFor (0),
                           [p = processor.get(), url = server.url() + c.path, target] (ond::JobRunner::Context& job) -> ond::JobRunner::Completion
                           {
                               ond::downloadStemAutoExt (job.guard(), *p, juce::URL (url), ond::StemJob::downloadOptions(), target);
                               return {};
                           },
                           {});
        else
            processor->doHeartbeat();

        ASSERT_TRUE (ondtest::runMessageLoopUntil ([&] { return server.hits (c.path) > 0; }));
        // Waits until the request has been answered for a while, so it is cut off in mid-download.
        juce::Thread::sleep (300); // a few drips into the answer

        // Timed from here, so closing the window and destroying the processor must both fit inside
        // one second.
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto elapsed = [start] { return juce::Time::getMillisecondCounterHiRes() - start; };

        if (c.away == Away::window)
        {
            // Closing the scope alone must end its job within a second, before the processor goes.
            window.reset();
            EXPECT_TRUE (ondtest::runMessageLoopUntil ([&] { return processor->partJobs().runningJobs() == 0; }, 1000))
                << "the job ended without waiting for the server";
        }

        processor.reset();
        EXPECT_LT (elapsed(), 1000.0) << "the processor did not wait for the server";
        // No partial download file may be left behind next to the target.
        EXPECT_FALSE (target.withFileExtension ("part").exists());
        // In the processor cases the scope outlives its runner here, which must do no more than
        // mark it closed.
        window.reset();
        target.deleteFile();
    }
}
