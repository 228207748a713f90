/*
 * Moves the aligned stem out of the plugin in one of two ways: as a file handed to an
 * operating-system drag, or as a WAV written where the user chooses. For a drag, dragOutFile asks
 * the alignment's drag offer for a file and starts a staged render when none is ready yet. For an
 * export, exportStem opens the save dialog in the remembered folder, exportChosenFile confirms
 * replacing an existing renamed target, and exportTo renders on a job. Back on the message thread,
 * a successful export is recorded with the drag offer and the file is revealed. The exportInFlight
 * busy flag is checked before each export starts and is handed to startJob with the render.
 */
#include "engine/workflows/ExportFlow.h"

#include "align/AlignNames.h"
#include "engine/EngineHost.h"
#include "playback/StemPlayer.h"

namespace ond
{
ExportFlow::ExportFlow (const WorkflowContext& c, AlignmentFlow& a) : Workflow (c), alignment (a) {}

juce::File ExportFlow::dragOutFile()
{
    // A loaded stem's version names the file; when none is loaded (negative) the active version is
    // used instead.
    const auto version = live.loadedStemVersion >= 0 ? live.loadedStemVersion : live.activeVersion;
    const auto offered = alignment.dragOffer.offer (alignment.currentStem(),
                                                    alignnames::dragDir (host.instanceDir(), part()),
                                                    alignnames::dragFileName (live.loadedStemInstrument, version, live.loadedFromSuno));
    // An empty file means nothing is offered yet. A render is staged only when an alignment exists
    // and none is already staging, so repeated calls during one press don't start another while
    // one is under way.
    if (offered == juce::File() && alignment.alignmentExists() && ! alignment.dragOffer.isStaging())
    {
        alignment.stageDragRender();
        window.setStatus ("Preparing the stem for dragging...", host.signedIn());
    }

    return offered;
}

void ExportFlow::exportStem()
{
    if (! alignment.alignmentExists())
        return window.setStatus ("Auto-align a stem first, then Export.", host.signedIn());

    if (live.busy.exportInFlight)
        return;

    const auto instrument = live.loadedStemInstrument.isNotEmpty() ? live.loadedStemInstrument : live.instrument();
    const auto base = alignnames::exportBaseName (host.getTrackName(), instrument);

    auto folder = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    const auto stored = host.userSettings().getValue ("exportDir");
    // The stored folder is used only when it is an absolute path to an existing directory;
    // otherwise the desktop stays the default.
    if (stored.isNotEmpty() && juce::File::isAbsolutePath (stored) && juce::File (stored).isDirectory())
        folder = juce::File (stored);
    folder.createDirectory();

    window.chooseExportFile ("Export aligned stem  (drop at the project start to align)", folder.getChildFile (base + ".wav"),
                             [this] (const juce::File& file) { exportChosenFile (file); });
}

void ExportFlow::exportChosenFile (const juce::File& file)
{
    if (file == juce::File())
        return;

    // The dialog asked about the name the user typed; a file under the ".wav" name it turns
    // into is asked about here.
    const auto target = alignnames::exportTarget (file);
    if (target != file && target.exists())
        return window.confirm ("\"" + target.getFileName() + "\" already exists. Replace it?",
                               [this, target] { exportTo (target); }, "Replace");

    exportTo (target);
}

void ExportFlow::exportTo (const juce::File& target)
{
    // Checked again because the dialog and the confirmation answer later: an export may have
    // started, or the alignment gone, in the meantime.
    if (live.busy.exportInFlight || ! alignment.alignmentExists())
        return;

    if (target.getParentDirectory().isDirectory())
    {
        host.userSettings().setValue ("exportDir", target.getParentDirectory().getFullPathName());
        host.userSettings().saveIfNeeded();
    }

    window.setStatus ("Exporting stem...", host.signedIn());
    // The render is taken on the message thread before the job starts, with a lead built from the
    // take's start and the alignment's lead silence, so the worker only writes it out.
    const auto render = alignment.currentRender (StemRender::projectLead (takeStartSec(), live.alignLeadSilence));
    const auto stem = alignment.currentStem();

    startJob (live.busy.exportInFlight, [this, render, target, stem] (JobRunner::Context&) -> JobRunner::Completion
    {
        const auto ok = render.renderTo (target);

        return [this, ok, target, stem]
        {
            if (! ok)
                return window.setStatus ("Export failed.", host.signedIn());

            alignment.dragOffer.exported (stem, target);
            reveal (target);
            window.setStatus ("Exported " + target.getFileName()
                                  + " - drag it into your DAW arrangement (drop at the start = aligned).",
                              host.signedIn());
        };
    });
}
} // namespace ond
