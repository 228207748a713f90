#pragma once

#include "engine/LiveSession.h"
#include "engine/EngineHost.h"
#include "engine/PartView.h"
#include "plugin/JobRunner.h"


namespace ond
{
class PartSwitch;

/** What every workflow of a part works on: the plug-in as its host, the view as the part sees it, the
    part's live state, the part's scope of the processor's job runner, and the engine's
    moves between parts. All outlive the workflow.
*/
struct WorkflowContext
{
    EngineHost& host;
    PartView& window;
    LiveSession& live;
    JobRunner::Scope& jobs;
    PartSwitch& parts;
};

/** The base of the workflow classes: holds the context and starts their jobs. Message thread only. */
class Workflow
{
public:
    explicit Workflow (const WorkflowContext& c);
    virtual ~Workflow() = default;

protected:
    /** Sets `busyFlag` (a flag of live.busy), refreshes the gating and starts `work` as a job
        of this part. The flag is cleared when the job's completion lands (before the
        completion runs), when it is dropped for a stale tag, or when the work returned no
        completion or threw; the gating is refreshed either way. Nothing runs once the
        part's scope has closed (Clear's successor, a restore, the processor's end).
    */
    void startJob (bool& busyFlag, JobRunner::Work work);

    /** The tag of a job started now for this part. */
    JobTag currentTag() const;

    /** This part's index. */
    int part() const noexcept { return window.part(); }

    /** Whether this part is the one shown: only then does it drive the preview players. */
    bool shown() const { return window.isShown(); }

    /** Whether this part's preview is in sync: the host's while the part is shown. */
    bool inSync() const;

    /** This part's take: the host's while the part is shown, else its record's. */
    juce::File takeFile() const;
    double takeStartSec() const;

    /** Leaves the sync view: stops both players and resets the lower view's live preview. */
    void leaveSync();

    EngineHost& host;
    PartView& window;
    LiveSession& live;
    JobRunner::Scope& jobs;
    PartSwitch& parts;
};
} // namespace ond
