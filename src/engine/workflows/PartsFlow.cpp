/*
 * Handles moving between the project's parts. switchToPart checks the index, refuses while a take
 * is open or the busy flags forbid it, then has the part switcher show the part and gives the new
 * part's view its status. nextOrNewPart moves forward, or past the last part adds one when the
 * current part has stems and the limit allows. showPartList and confirmClearPart drive the pop-up
 * part list and the Clear confirmation.
 */
#include "engine/workflows/PartsFlow.h"

#include "engine/PartSwitch.h"
#include "engine/EngineHost.h"
#include "playback/StemPlayer.h"

namespace ond
{
PartsFlow::PartsFlow (const WorkflowContext& c) : Workflow (c) {}

juce::String PartsFlow::switchRefusal() const
{
    if (host.takeOpen())
        return "Stop recording before switching parts";

    if (live.busy.blocksPartSwitch())
        return "Busy - wait before switching parts";

    return {};
}

void PartsFlow::switchToPart (int index)
{
    // Switching to the shown part, or to an index outside the part records, is a silent no-op.
    if (index == host.currentPart() || index < 0 || index >= (int) host.partRecords().size())
        return;

    if (const auto refusal = switchRefusal(); refusal.isNotEmpty())
    {
        window.setStatus (refusal, false);
        return;
    }

    parts.showPart (index);

    // From here on the new part is the shown one: the status line is its own.
    auto& shown = parts.shownView();
    shown.setStatus ("Part " + juce::String (index + 1), true);
    shown.updatePartLabel();
    host.markProjectDirty();
}

void PartsFlow::nextOrNewPart()
{
    const auto count = (int) host.partRecords().size();

    if (host.currentPart() < count - 1)
    {
        switchToPart (host.currentPart() + 1);
        return;
    }

    auto refusal = switchRefusal();

    // A part counts as having stems when a loaded stem file exists or stem ids are listed. Either
    // check below overrides the switch refusal text, and any non-empty text refuses.
    if (! live.loadedStemFile.existsAsFile() && live.stemIds.isEmpty())
        refusal = "Finish stems on this part before adding a new one";
    else if (count >= maxParts)
        refusal = "Max " + juce::String (maxParts) + " parts reached";

    if (refusal.isNotEmpty())
    {
        window.setStatus (refusal, false);
        return;
    }

    // The new part sits at index count, right after the old last one: with 3 parts it is index 3,
    // shown as Part 4. The status set afterwards replaces the one switchToPart wrote.
    parts.addPart();
    switchToPart (count);
    parts.shownView().setStatus ("Part " + juce::String (count + 1) + " (new) - record this part", true);
}

void PartsFlow::showPartList()
{
    std::vector<WorkflowView::MenuItem> items;

    for (int i = 0; i < (int) host.partRecords().size(); ++i)
    {
        const auto current = i == host.currentPart();

        // Parts without a recording are left out unless shown; menu ids are the index plus one,
        // and the callback ignores ids below 1.
        if (host.partRecords()[(size_t) i].hasRec || current)
            items.push_back ({ i + 1, "Part " + juce::String (i + 1), current });
    }

    window.showMenu (std::move (items), WorkflowView::MenuAnchor::partLabel,
                     [this] (int id)
                     {
                         if (id > 0)
                             switchToPart (id - 1);
                     });
}

void PartsFlow::confirmClearPart()
{
    // Checked now and again when the answer arrives.
    if (live.busy.blocksClear())
    {
        window.setStatus ("Busy - wait before clearing", false);
        return;
    }

    window.confirm ("This will delete this part's recording and all generated audio. Continue?",
                    [this]
                    {
                        // The window may have started a job while the question was open.
                        if (live.busy.blocksClear())
                        {
                            window.setStatus ("Busy - wait before clearing", false);
                            return;
                        }

                        host.markProjectDirty();
                        parts.clearShownPart();
                    },
                    "Continue");
}
} // namespace ond
