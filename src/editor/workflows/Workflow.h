#pragma once

#include "editor/LiveSession.h"
#include "editor/workflows/WorkflowWindow.h"
#include "plugin/JobRunner.h"

class OndalureAudioProcessor;

namespace ond
{
/** What every workflow works on: the processor, the window (through its narrow interface),
    the live state of the shown part, and the window's scope of the processor's job runner.
    All outlive the workflow.
*/
struct WorkflowContext
{
    OndalureAudioProcessor& processor;
    WorkflowWindow& window;
    LiveSession& live;
    JobRunner::Scope& jobs;
};

/** The base of the workflow classes: holds the context and starts their jobs. Message thread only. */
class Workflow
{
public:
    explicit Workflow (const WorkflowContext& c);
    virtual ~Workflow() = default;

protected:
    /** Sets `busyFlag` (a flag of live.busy), refreshes the gating and starts `work` as a job
        of the shown part. The flag is cleared when the job's completion lands (before the
        completion runs), when it is dropped for a stale tag, or when the work returned no
        completion or threw; the gating is refreshed either way.
        Nothing runs once the window has closed.
    */
    void startJob (bool& busyFlag, JobRunner::Work work);

    /** The tag of a job started now for the shown part. */
    JobTag currentTag() const;

    /** Leaves the sync view: stops both players and resets the lower view's live preview. */
    void leaveSync();

    OndalureAudioProcessor& processor;
    WorkflowWindow& window;
    LiveSession& live;
    JobRunner::Scope& jobs;
};
} // namespace ond
