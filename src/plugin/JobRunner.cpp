/*
 * Runs each job on a thread of its own, one Worker per job, and decides on the message thread
 * whether its result may still land. A Scope owns an `open` flag shared by all the jobs it starts;
 * start builds a shared State holding the job's tag, that flag, the runner's `alive` flag and a
 * paid-job token, runs the work on a Worker, then posts its Completion to the message thread. The
 * result runs only if the runner is alive, the scope is open and the tag still equals tagFor for
 * its part; otherwise a held paid job is cancelled with the host, from a withdrawal worker.
 * resultReplaced and allResultsReplaced move the tags on, and finished workers are joined by reap
 * or shutdown.
 */
#include "plugin/JobRunner.h"

#include "core/CaughtJob.h"

#include <thread>

namespace ond
{
namespace
{
juce::String failureText (const juce::String& why)
{
    return "Something went wrong (" + why + "), please retry";
}
} // namespace

struct JobRunner::Context::State
{
    JobGuard guard;
    JobTag tag;
    // Both flags are shared, so this State can outlive its Scope or the runner; runnerAlive is
    // checked before `runner` is used.
    std::shared_ptr<std::atomic<bool>> scopeOpen, runnerAlive;
    JobRunner* runner = nullptr;

    juce::CriticalSection tokenLock;
    juce::String paidToken;

    juce::String takePaidToken()
    {
        const juce::ScopedLock sl (tokenLock);
        // Emptying the token means only one of the cancel paths, worker or message thread, ever
        // cancels a given paid job.
        return std::exchange (paidToken, {});
    }

    /** Whether a result may land now. Message thread. */
    bool lands() const { return runnerAlive->load() && scopeOpen->load() && runner->matches (tag); }
};

const JobGuard& JobRunner::Context::guard() const noexcept { return state->guard; }
JobTag JobRunner::Context::tag() const noexcept { return state->tag; }

void JobRunner::Context::post (std::function<void()> step) const
{
    juce::MessageManager::callAsync ([s = state, step = std::move (step)]
    {
        // runnerAlive is checked first, so the runner is never dereferenced once it has shut down.
        if (s->lands() && step)
            step();
    });
}

void JobRunner::Context::holdPaidJob (const juce::String& jobToken)
{
    const juce::ScopedLock sl (state->tokenLock);
    state->paidToken = jobToken;
}

//==============================================================================
class JobRunner::Worker
{
public:
    Worker (std::shared_ptr<std::atomic<bool>> open, JobGuard g, std::function<void()> body)
        : scopeOpen (std::move (open)), guard (std::move (g)),
          thread ([this, b = std::move (body)]
                  {
                      // A job reports its own failures; a withdrawal that throws has no window left to tell.
                      runCaught (b);
                      // Set only after the body returns, so reap joins only threads that have
                      // already finished and never waits long.
                      finished = true;
                  })
    {
    }

    ~Worker() { thread.join(); }

    std::shared_ptr<std::atomic<bool>> scopeOpen; ///< null for a withdrawal
    JobGuard guard;
    std::atomic<bool> finished { false };

private:
    std::thread thread;
};

//==============================================================================
JobRunner::Scope::Scope (JobRunner& r, FailureReport report)
    : runner (r), runnerAlive (r.alive), reportFailure (std::move (report))
{
}

JobRunner::Scope::~Scope()
{
    // Cleared before the cancel, so a job that finishes meanwhile sees a closed scope and its
    // result does not land.
    open->store (false);

    if (runnerAlive->load())
        runner.cancelScope (open);
}

void JobRunner::Scope::start (const JobTag& tag, Work work, std::function<void()> release)
{
    auto state = std::make_shared<Context::State>();
    state->tag = tag;
    state->scopeOpen = open;
    state->runnerAlive = runner.alive;
    state->runner = &runner;

    runner.launch (open, state->guard, [state, work = std::move (work), release = std::move (release), report = reportFailure]
    {
        Context context (state);
        Completion completion;

        // A job that throws has no result; the host must not go down with it.
        const auto failure = runCaught ([&] { completion = work ? work (context) : Completion {}; });

        // A window closed during the job: give a paid job back at once, from this thread.
        if (! state->scopeOpen->load() && state->runnerAlive->load())
        {
            // No message-thread step will use this result, so the paid job is cancelled right away
            // on this worker thread.
            const auto token = state->takePaidToken();
            if (token.isNotEmpty())
                state->runner->host.cancelJob (token);
        }

        juce::MessageManager::callAsync ([state, completion = std::move (completion), release, report, failure]
        {
            if (! state->runnerAlive->load())
                return;

            const auto scopeIsOpen = state->scopeOpen->load();
            // An empty Completion counts as no result, just like a stale tag.
            const auto lands = scopeIsOpen && completion && state->runner->matches (state->tag);

            if (! lands)
            {
                const auto token = state->takePaidToken();
                if (token.isNotEmpty())
                    state->runner->withdraw (token);
            }

            // A closed scope has no window left: neither release nor the failure report runs.
            if (! scopeIsOpen)
                return;

            if (! lands)
            {
                // A result that is dropped still releases whatever the caller set aside for the
                // job.
                if (release)
                    release();

                if (failure.isNotEmpty() && report)
                    report (failureText (failure));

                return;
            }

            if (const auto thrown = runCaught (completion); thrown.isNotEmpty() && report)
                report (failureText (thrown));
        });
    });
}

//==============================================================================
JobRunner::JobRunner (StemJobHost& h) : host (h) {}

JobRunner::~JobRunner()
{
    shutdown();
}

JobTag JobRunner::tagFor (int part) const
{
    // Such a tag is {part, 0} both at launch and at any later check, so it always matches.
    if (part < 0)
        return { part, 0 }; // no part's work: never replaced

    const auto own = part >= 0 && part < (int) counters.size() ? counters[(size_t) part] : 0;
    // Example: part 2 with a counter of 3 and restores at 1 gives {2, 4}; after resultReplaced (2)
    // it gives {2, 5}, so jobs tagged {2, 4} no longer land.
    return { part, own + restores };
}

void JobRunner::resultReplaced (int part)
{
    if (part < 0)
        return;

    // Counters grow on demand; a part never replaced counts 0.
    if (part >= (int) counters.size())
        counters.resize ((size_t) part + 1, 0);

    ++counters[(size_t) part];
}

void JobRunner::allResultsReplaced()
{
    ++restores;
}

bool JobRunner::matches (const JobTag& tag) const
{
    return tag == tagFor (tag.part);
}

void JobRunner::shutdown()
{
    // Cleared first: launch then refuses new workers and posted steps return at once.
    alive->store (false);

    std::vector<std::unique_ptr<Worker>> ending;
    {
        const juce::ScopedLock sl (lock);
        for (auto& w : workers)
            w->guard.cancel();

        // Workers are moved out under the lock and joined after it is released, so other callers
        // of the lock are not held while the threads end.
        ending = std::move (workers);
        workers.clear();
    }

    ending.clear(); // joins each
}

int JobRunner::runningJobs() const
{
    const juce::ScopedLock sl (lock);
    int n = 0;
    // Finished workers still waiting for reap are not counted.
    for (auto& w : workers)
        n += w->finished ? 0 : 1;

    return n;
}

void JobRunner::launch (std::shared_ptr<std::atomic<bool>> scopeOpen, JobGuard guard, std::function<void()> body)
{
    // Each launch first joins and frees the workers that have already finished.
    reap();

    if (! alive->load())
        return;

    const juce::ScopedLock sl (lock);
    workers.push_back (std::make_unique<Worker> (std::move (scopeOpen), std::move (guard), std::move (body)));
}

void JobRunner::cancelScope (const std::shared_ptr<std::atomic<bool>>& scopeOpen)
{
    const juce::ScopedLock sl (lock);
    for (auto& w : workers)
        if (w->scopeOpen == scopeOpen)
            w->guard.cancel();
}

void JobRunner::withdraw (const juce::String& jobToken)
{
    // Runs with no scope and a default guard, so the cancel call to the host happens on a worker
    // thread, not the message thread.
    launch (nullptr, {}, [this, jobToken] { host.cancelJob (jobToken); });
}

void JobRunner::reap()
{
    std::vector<std::unique_ptr<Worker>> ended;
    {
        const juce::ScopedLock sl (lock);
        for (auto it = workers.begin(); it != workers.end();)
        {
            if ((*it)->finished)
            {
                ended.push_back (std::move (*it));
                it = workers.erase (it);
            }
            else
            {
                ++it;
            }
        }
    }
    // joined here, outside the lock
}
} // namespace ond
