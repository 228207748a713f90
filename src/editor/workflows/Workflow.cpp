/*
 * Implements the workflow base: binding the context, tagging jobs by part, leaving the sync view
 * and starting jobs. startJob ties a live.busy flag to a job's life and refreshes gating whenever
 * the flag changes.
 */
#include "editor/workflows/Workflow.h"

#include "playback/WaveformDisplay.h"
#include "plugin/PluginProcessor.h"

namespace ond
{
Workflow::Workflow (const WorkflowContext& c)
    : processor (c.processor), window (c.window), live (c.live), jobs (c.jobs)
{
}

JobTag Workflow::currentTag() const
{
    // The tag carries the processor's current part index, so a job's result can be recognised as
    // stale after the part changes.
    return jobs.runner.tagFor (processor.currentPartIdx);
}

void Workflow::leaveSync()
{
    processor.inSync = false;
    processor.recPlayer.stop();
    processor.genPlayer.stop();
    processor.notifyStateChanged();

    // Shift 0 and stretch 1 mean no correction, so the generated view drops any live preview.
    auto& view = window.generatedView();
    view.previewActive = false;
    view.previewShiftSec = 0.0;
    view.previewStretch = 1.0;
    view.repaint();
    window.showSyncControls();
}

void Workflow::startJob (bool& busyFlag, JobRunner::Work work)
{
    // The flag is set and the gating refreshed before the job starts, so its controls are disabled
    // at once.
    busyFlag = true;
    window.updateFlowGating();

    // Both lambdas run on the message thread and only while the window (and so the flag) lives.
    auto release = [flag = &busyFlag, w = &window]
    {
        *flag = false;
        w->updateFlowGating();
    };

    jobs.start (currentTag(),
                [work = std::move (work), release] (JobRunner::Context& context) -> JobRunner::Completion
                {
                    // A missing work function or a missing completion returns an empty completion;
                    // the runner then calls `release` alone.
                    auto completion = work ? work (context) : JobRunner::Completion {};

                    if (! completion)
                        return {};

                    return [release, completion = std::move (completion)]
                    {
                        // Release runs first so the completion sees the flag cleared and may start
                        // a new job with it.
                        release();
                        completion();
                    };
                },
                release);
}
} // namespace ond
