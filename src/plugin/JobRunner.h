#pragma once

#include "stems/JobGuard.h"
#include "stems/StemJobHost.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace ond
{
/** Whose result a job carries: the part that started it and that part's result counter at
    the start. A completion lands only while both still match.
*/
struct JobTag
{
    int part = -1;
    juce::int64 result = 0;

    bool operator== (const JobTag& o) const noexcept { return part == o.part && result == o.result; }
    bool operator!= (const JobTag& o) const noexcept { return ! operator== (o); }
};

/** Runs the parts' background jobs (generation, stems, alignment, renders, export) on
    threads of its own and outlives every window: the processor owns it.

    Each part opens a Scope and starts its jobs in it. Each job gets a cancel flag (a
    JobGuard) and a tag; its worker may post intermediate steps and returns its completion.
    Both run on the message thread only while the scope is open, the runner lives and the
    tag still matches; a completion whose tag went stale runs only the job's `release`
    (which clears its busy flag). A job whose work throws (out of memory included) runs its
    `release` and tells the scope's failure report why, as does a completion that throws.
    Closing the scope cancels its jobs quietly. A paid job whose completion does not run
    (scope closed, stale tag, no completion) is withdrawn on the account service, so its
    credits come back. The destructor cancels every job and waits for it: every wait of a
    job checks its guard in short steps and every request of a job is aborted once its guard
    is cancelled (or the processor's account flag cleared), so the wait is short whatever a
    server does.
*/
class JobRunner
{
public:
    class Scope;

    /** What a job's worker holds. Any thread. */
    class Context
    {
    public:
        /** The job's cancel flag: cleared when its scope closes or the runner goes away. */
        const JobGuard& guard() const noexcept;

        /** True until the job is cancelled. */
        bool active() const noexcept { return guard().active(); }

        JobTag tag() const noexcept;

        /** Runs `step` on the message thread under the rules of a completion; a step whose
            scope closed or whose tag went stale is dropped (no release runs for it).
        */
        void post (std::function<void()> step) const;

        /** Names the paid job this work holds on the account service: it is withdrawn when
            the job's completion does not land (see JobRunner). Empty clears it: once the
            job withdrew it itself, or its result was kept. Any thread.
        */
        void holdPaidJob (const juce::String& jobToken);

        struct State;
        explicit Context (std::shared_ptr<State> s) : state (std::move (s)) {}

    private:
        std::shared_ptr<State> state;
    };

    using Completion = std::function<void()>;
    using Work = std::function<Completion (Context&)>;

    /** Shows a job's failure to the user (the part's status line). Message thread. */
    using FailureReport = std::function<void (const juce::String& text)>;

    /** The jobs of one part. It closes with the part's work (a scope that outlives its
        runner only marks itself closed). Message thread only.
    */
    class Scope
    {
    public:
        /** `reportFailure` is told, while the scope is open, why a job of it failed. */
        explicit Scope (JobRunner&, FailureReport reportFailure = {});
        ~Scope();

        /** Starts `work` on a thread of its own, tagged `tag`. Its returned completion runs
            on the message thread while this scope is open and `tag` still matches; when the
            tag went stale, or the work returned no completion or threw, `release` runs
            instead (and a throw is reported). Nothing runs once the scope is closed.
        */
        void start (const JobTag& tag, Work work, std::function<void()> release);

        JobRunner& runner;

    private:
        std::shared_ptr<std::atomic<bool>> open = std::make_shared<std::atomic<bool>> (true);
        std::shared_ptr<std::atomic<bool>> runnerAlive;
        FailureReport reportFailure;

        JUCE_DECLARE_NON_COPYABLE (Scope)
    };

    /** `host` withdraws paid jobs. */
    explicit JobRunner (StemJobHost& host);

    /** Cancels every job and waits for each to end. Message thread. */
    ~JobRunner();

    /** The tag a job started now for `part` carries; a negative part names work of no part
        (the account's, the window's requests), which no replacement or restore drops.
        Message thread.
    */
    JobTag tagFor (int part) const;

    /** Moves `part`'s result counter: the results of jobs started before no longer land. Message thread. */
    void resultReplaced (int part);

    /** Moves every part's counter (the host restored a project). Message thread. */
    void allResultsReplaced();

    /** Whether a job tagged `tag` may still land its result. Message thread. */
    bool matches (const JobTag& tag) const;

    /** Cancels every job and waits until all have ended. Message thread. */
    void shutdown();

    /** Jobs whose threads have not ended yet (including withdrawals of paid jobs). Any thread. */
    int runningJobs() const;

private:
    class Worker;

    void launch (std::shared_ptr<std::atomic<bool>> scopeOpen, JobGuard guard, std::function<void()> body);
    void cancelScope (const std::shared_ptr<std::atomic<bool>>& scopeOpen);
    void withdraw (const juce::String& jobToken);
    void reap();

    StemJobHost& host;
    std::vector<juce::int64> counters;
    juce::int64 restores = 0; ///< added to every part's counter
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    mutable juce::CriticalSection lock;
    std::vector<std::unique_ptr<Worker>> workers;

    JUCE_DECLARE_NON_COPYABLE (JobRunner)
};
} // namespace ond
