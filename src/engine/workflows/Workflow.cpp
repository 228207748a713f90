/*
 * Base of the workflows: it copies the context's references and answers take and sync questions
 * from the host while this part is shown, or else from the part's own record or live state.
 * startJob wraps each job so the busy flag is cleared and the gating is refreshed however the job
 * ends.
 */
#include "engine/workflows/Workflow.h"

#include "engine/EngineHost.h"
#include "playback/StemPlayer.h"

namespace ond
{
Workflow::Workflow (const WorkflowContext& c)
    : host (c.host), window (c.window), live (c.live), jobs (c.jobs), parts (c.parts)
{
}

JobTag Workflow::currentTag() const
{
    return jobs.runner.tagFor (part());
}

bool Workflow::inSync() const
{
    return shown() ? host.previewInSync() : live.inSync;
}

juce::File Workflow::takeFile() const
{
    // Indexing the records with part() assumes this part's index is within the host's record list.
    return shown() ? host.takeFile() : host.partRecords()[(size_t) part()].recordingFile;
}

double Workflow::takeStartSec() const
{
    return shown() ? host.takeStartSec() : host.partRecords()[(size_t) part()].recStartSec;
}

void Workflow::leaveSync()
{
    // The live flag is cleared even for a part that is not shown, so the part shows out of sync
    // when shown again.
    live.inSync = false;

    if (shown())
        host.leaveSync();

    auto& view = live.generatedView;
    view.previewActive = false;
    view.previewShiftSec = 0.0;
    view.previewStretch = 1.0;
    window.showGeneratedView();
    window.showSyncControls();
}

void Workflow::startJob (bool& busyFlag, JobRunner::Work work)
{
    busyFlag = true;
    window.updateFlowGating();

    // Both lambdas run on the message thread and only while the part's scope (and so the flag) lives.
    auto release = [flag = &busyFlag, w = &window]
    {
        *flag = false;
        w->updateFlowGating();
    };

    jobs.start (currentTag(),
                [work = std::move (work), release] (JobRunner::Context& context) -> JobRunner::Completion
                {
                    auto completion = work ? work (context) : JobRunner::Completion {};

                    // With no completion, clearing the flag is left to the `release` passed as the
                    // third argument to jobs.start.
                    if (! completion)
                        return {};

                    return [release, completion = std::move (completion)]
                    {
                        // Release runs first so a completion that starts another job on the same
                        // flag sets it again, rather than having it cleared afterwards.
                        release();
                        completion();
                    };
                },
                release);
}
} // namespace ond
