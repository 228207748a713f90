#pragma once

namespace ond
{
/** What the current part's workflows are doing, and which actions that holds back.

    The flags are set and cleared on the message thread only, by the workflows; worker jobs
    never touch them (a job's completion does, on the message thread). Each predicate names
    the action it guards. A render or an export in flight writes a file of the current part,
    so the clean-ups, Clear and part switching wait for it too.
*/
struct BusyFlags
{
    bool generateInFlight = false; ///< a generation job runs
    bool generating = false;       ///< the generation pipeline runs, from the button until the first version plays
    bool stemBusy = false;         ///< a stem job (separation or Max-quality stem) runs
    bool aligning = false;         ///< an alignment job runs
    bool upgrading = false;        ///< a Max-quality stem is being fetched or aligned
    bool versionPreparing[2] {};   ///< per version slot: its stems are being prepared
    bool renderInFlight = false;   ///< a shift/stretch render of the aligned stem runs
    bool exportInFlight = false;   ///< an export render runs

    /** The step buttons (generate, versions, upgrade, transpose, drag, Clear) are disabled. */
    bool blocksSteps() const noexcept { return generateInFlight || stemBusy || aligning || generating || upgrading; }

    /** Switching to another part is refused ("Busy - wait before switching parts"). */
    bool blocksPartSwitch() const noexcept { return generateInFlight || stemBusy || writingFiles(); }

    /** Clearing the part is refused ("Busy - wait before clearing"). */
    bool blocksClear() const noexcept
    {
        return generateInFlight || stemBusy || aligning || upgrading || writingFiles();
    }

    /** The instance folder's unreferenced audio files are kept on save. */
    bool blocksInstanceCleanUp() const noexcept { return anyJob(); }

    /** The current part's leftover renders are kept (cleanupTransients returns). */
    bool blocksTransientCleanUp() const noexcept { return anyJob(); }

private:
    bool writingFiles() const noexcept { return renderInFlight || exportInFlight; }

    bool anyJob() const noexcept
    {
        return blocksSteps() || versionPreparing[0] || versionPreparing[1] || writingFiles();
    }
};
} // namespace ond
