#pragma once

#include "align/AlignCache.h"
#include "align/AudioAligner.h"
#include "align/DragOffer.h"
#include "align/RendersInFlight.h"
#include "align/StemAlignJob.h"
#include "align/StemRender.h"
#include "engine/workflows/Workflow.h"
#include "engine/workflows/WorkflowLinks.h"

namespace ond
{
/** Places the shown stem against the recording: crops it to its region or aligns it, shows
    it in sync, previews and re-renders the Shift and Stretch corrections, and keeps every
    alignment of the part in the cache. Whenever the alignment or a correction settles it
    renders the file for a drag into the host ahead (dragOffer). All audio work runs on jobs.
    Message thread only. AlignmentFlow.cpp: showing, cropping and aligning a stem;
    AlignmentEdits.cpp: the corrections, the drag render, the cache and the clean-up.
*/
class AlignmentFlow : public Workflow, public StemAlignment
{
public:
    explicit AlignmentFlow (const WorkflowContext&);

    /** The Shift / Stretch boxes' commit: renders the adjusted stem; while a render runs, one
        more is queued however many commits come in. */
    void reRenderAligned();

    /** The Shift / Stretch boxes while dragging: live preview on the generated view; the file
        staged for a drag no longer matches. */
    void previewAdjustment();

    /** Sets the part's correction, snapped to the boxes' steps and ranges (1 ms within
        +-9999 ms; 0.001 within 0.5 ... 2), and previews it. */
    void setShiftAndStretch (double shiftMs, double stretch);

    /** A part shown whose aligned stem or Shift / Stretch render is missing (a moved project
        brings only their source): makes them again on a job, then runs `shown`; with nothing
        missing `shown` runs at once. A replaced result drops `shown`. */
    void recreateAlignedStems (const UiSession& part, std::function<void()> shown);

    /** Shows the "Stem ready" prompt for the loaded stem. */
    void offerAlignment();

    /** The align prompt's choice: align the loaded stem, or just preview it. */
    void alignPromptChosen (bool autoAlign);

    void loadAlignedCroppedStem (int version, const juce::String& instrument, const juce::File& stem,
                                 double lengthSec, double leadSec) override;
    void alignLoadedStemAndSync() override;
    void enterSyncCompare (const juce::File& file, bool fresh) override;
    void saveAlignToCache() override;
    void loadAlignFromCache() override;
    void cleanupTransients() override;

    /** The files the instance clean-up must keep: the staged drag file and every file a
        render is writing. Message thread.
    */
    juce::Array<juce::File> filesInUse() const;

    /** Takes the aligner's result for `file` (trimmed or not) and reports it. */
    void onAutoAlignDone (const AudioAligner::Result& r, const juce::File& file, bool trimmed);

    //==============================================================================
    /** `instanceDir`/p<part>/<name>, created when missing. */
    juce::File partSub (int part, const juce::String& name) const;
    juce::File partAlignedDir() const;
    juce::File partOutDir() const;

    /** The shown stem's file tag, for example v1_AcousticGtr_L. */
    juce::String alignFileTag() const;

    /** Whether an aligned stem can be rendered: its source exists and its region is not empty. */
    bool alignmentExists() const;

    /** The shown stem's render with the boxes' correction and `leadSec` of silence in front. */
    StemRender currentRender (double leadSec) const;

    /** The shown stem for the drag offer: the part and the stem key. */
    DragOffer::Stem currentStem() const;

    /** Renders the shown stem, lined up with the project start, for the next drag (on a job). */
    void stageDragRender();

    /** The file offered to a drag into the host, staged ahead. */
    DragOffer dragOffer;

    /** Files that renders are writing; the clean-up leaves them alone. */
    RendersInFlight renders;

private:
    /** A path of the live state that names an existing file. */
    static bool usable (const juce::String& path);

    juce::String currentKey() const;
    void refreshLivePreview();

    /** Plays the re-rendered `out` from `position` in the preview (the part is shown). */
    void playAdjusted (const juce::File& out, double position);
    void startAlignment (StemAlignJob job, bool carryLocalCorrection);
    void alignFailed (const juce::String& status);
};
} // namespace ond
