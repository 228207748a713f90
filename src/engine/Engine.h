#pragma once

#include "account/AuthInfo.h"
#include "core/BackgroundWork.h"
#include "engine/EngineHost.h"
#include "engine/PartSwitch.h"
#include "engine/PartWork.h"

#include <memory>
#include <vector>


namespace ond
{
/** The work of a project's parts, below any window: one PartWork per part of the processor's
    records, the part shown, and the window attached to it (at most one). The processor owns
    it, so a job runs to its end whether a window is open or not and whichever part is shown,
    and lands in the part that started it. A window attaches when it opens and detaches when
    it closes; nothing is cancelled then. Message thread only.
*/
class Engine : public PartSwitch
{
public:
    explicit Engine (EngineHost&);
    ~Engine() override;

    //==============================================================================
    // The window

    /** Makes `view` the window: it shows the shown part from now on (presented first when
        its work has not started yet).
    */
    void attach (WorkflowView& view);

    /** The window closed: work goes on, nothing is shown. */
    void detach (WorkflowView& view);

    /** The open window, else nullptr. */
    WorkflowView* attachedView() const noexcept { return view; }

    //==============================================================================
    // Parts

    /** The part the window shows (the processor's current part). */
    PartWork& shown();
    int shownIndex() const;

    /** Part `index`'s work (index within the records). */
    PartWork& part (int index);
    int partCount() const noexcept { return (int) works.size(); }

    void showPart (int index) override;
    void addPart() override;
    void clearShownPart() override;
    PartView& shownView() override { return shown().view; }

    //==============================================================================
    // The project

    /** Every part's live state into its record, and the take into the shown one's: done
        before each save. Nothing while a restore has not reached the parts yet.
    */
    void saveIntoParts();

    /** The host restored a project: every part's work ends (its jobs cancelled) and starts
        again from its restored record; the shown part is presented anew.
    */
    void restored();

    /** Whether a job of any part may still write or need files of the instance folder. */
    bool blocksInstanceCleanUp() const;

    /** The files no clean-up may delete: staged drag files and files renders are writing. */
    juce::Array<juce::File> filesInUse() const;

    /** The account as last published (for the out-of-credit offer). */
    AuthInfo account() const;

    /** Runs a request for the account or the window on the processor's job runner, so no
        window starts a thread of its own; its completion runs while the processor lives.
    */
    void runAccountJob (BackgroundWork work);

private:
    /** Adds a PartWork for each record that has none. */
    void matchRecords();

    /** Loads part `p`'s live state from its record, once. */
    void load (PartWork& p);

    /** Sets the preview players from the shown part (loaded first), and shows it in the window. */
    void presentShownPart();

    /** The generated side of the shown part: the file in the lower view, the preview and sync. */
    void presentGeneratedSide (PartWork&);

    /** Keeps the shown part's preview mode and its record current from the host. */
    void saveShownPart();

    EngineHost& host;
    JobRunner::Scope accountJobs;
    std::vector<std::unique_ptr<PartWork>> works;
    WorkflowView* view = nullptr;
    int loadedRestore = 0;    ///< the processor's stateRestores that the parts' work was built from
    bool presented = false;   ///< the preview players hold the shown part

    JUCE_DECLARE_NON_COPYABLE (Engine)
};
} // namespace ond
