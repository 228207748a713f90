/*
 * Takes a part's loaded stem to an in-sync comparison with the recording by one of two routes: a
 * crop to a known length (loadAlignedCroppedStem) or an aligner job (alignLoadedStemAndSync or
 * alignPromptChosen, then startAlignment and onAutoAlignDone). Both end in enterSyncCompare, which
 * points the generated view, the DAW stem and, for the shown part, the players at the file to
 * play. Aligned and cropped outputs are claimed from renders before their job starts, and the
 * claim rides into the completion. Output names and cache keys derive from the loaded stem
 * version, instrument and loadedFromSuno, so those are set before a job names its file.
 */
#include "engine/workflows/AlignmentFlow.h"

#include "align/AlignNames.h"
#include "core/StemKey.h"
#include "plugin/AlignedStemFiles.h"
#include "plugin/InstanceFiles.h"
#include "engine/EngineHost.h"
#include "playback/StemPlayer.h"

namespace ond
{
AlignmentFlow::AlignmentFlow (const WorkflowContext& c) : Workflow (c) {}

bool AlignmentFlow::usable (const juce::String& path)
{
    return path.isNotEmpty() && isUsableFile (juce::File (path));
}

//==============================================================================
juce::File AlignmentFlow::partSub (int part, const juce::String& name) const
{
    return alignnames::partSub (host.instanceDir(), part, name);
}

juce::File AlignmentFlow::partAlignedDir() const { return partSub (part(), "aligned"); }
juce::File AlignmentFlow::partOutDir() const { return partSub (part(), "out"); }

juce::String AlignmentFlow::alignFileTag() const
{
    return alignnames::alignFileTag (live.loadedStemVersion, live.activeVersion, live.loadedStemInstrument, live.loadedFromSuno);
}

juce::String AlignmentFlow::currentKey() const
{
    // The third argument is the negation of loadedFromSuno, so a stem with the flag and one
    // without keep separate cache entries for the same version and instrument.
    return stemKey (live.loadedStemVersion, live.loadedStemInstrument, ! live.loadedFromSuno);
}

bool AlignmentFlow::alignmentExists() const
{
    return usable (live.alignSource) && live.alignLenSec > 0.0;
}

StemRender AlignmentFlow::currentRender (double leadSec) const
{
    StemRender r;
    r.source = juce::File (live.alignSource);
    r.startSec = live.alignStartSec;
    r.lenSec = live.alignLenSec;
    r.shiftMs = live.offsetMs;
    r.stretch = live.stretch;
    r.leadSec = leadSec;
    return r;
}

DragOffer::Stem AlignmentFlow::currentStem() const
{
    return { part(), currentKey() };
}

//==============================================================================
void AlignmentFlow::enterSyncCompare (const juce::File& file, bool fresh)
{
    live.generatedView.file = file;
    ++live.generatedView.revision;
    live.genSource = 3;

    // A fresh entry drops any correction and records the file itself as the adjusted one, so
    // playFile below is the uncorrected stem.
    if (fresh)
    {
        setShiftAndStretch (0.0, 1.0);
        live.alignAdjustedFile = file.getFullPathName();
    }

    const auto playFile = usable (live.alignAdjustedFile) ? juce::File (live.alignAdjustedFile) : file;
    live.bottomFile = playFile.getFullPathName();

    live.inSync = live.genSelected = true;

    // The comparison starts playing for someone who sees it; a closed window starts no sound.
    if (shown())
    {
        host.selectGenerated (playFile, window.isSeen());
        host.setSyncMode (true, window.isSeen());
    }

    host.setDawStem (part(), playFile, takeStartSec());

    refreshLivePreview();
    window.refreshSelectionVisuals();
    window.showSyncControls();
    stageDragRender();
}

void AlignmentFlow::recreateAlignedStems (const UiSession& part, std::function<void()> shown)
{
    // Nothing to recreate: `shown` runs synchronously, before this returns.
    if (! alignedStemsMissing (part))
        return shown();

    // The folder is computed here on the message thread and the session is copied into the job;
    // the completion is `shown` itself.
    startJob (live.busy.renderInFlight,
              [part, folder = partAlignedDir(), shown = std::move (shown)] (JobRunner::Context&) -> JobRunner::Completion
              {
                  ond::recreateAlignedStems (part, folder);
                  return shown;
              });
}

void AlignmentFlow::loadAlignedCroppedStem (int version, const juce::String& instrument, const juce::File& stem,
                                            double lengthSec, double leadSec)
{
    if (! isUsableFile (stem))
        return;

    live.loadedStemFile = stem;
    live.loadedStemInstrument = instrument;
    live.loadedStemVersion = live.activeVersion = version;
    live.loadedFromSuno = false;
    live.alignSource = stem.getFullPathName();
    live.alignStartSec = 0.0;
    // A length of 0.1 s or less counts as no region: 0.05 stores 0 and the stem is shown uncut,
    // while 30 cuts 0 to 30 s, passing `leadSec` to the cut.
    live.alignLenSec = lengthSec > 0.1 ? lengthSec : 0.0;
    live.alignLeadSilence = leadSec;

    // show saves the cache entry before enterSyncCompare, and both reset the correction to
    // identity, so the stored entry is uncorrected.
    auto show = [this] (const juce::File& file)
    {
        live.alignedStemFile = live.alignAdjustedFile = file.getFullPathName();
        setShiftAndStretch (0.0, 1.0);
        saveAlignToCache();
        enterSyncCompare (file, true);
        window.refreshSelectionVisuals();
    };

    if (live.alignLenSec <= 0.1)
        return show (stem);

    // The cut runs on a job; the stem itself is shown when it fails.
    const auto out = partAlignedDir().getChildFile ("aligned_" + alignFileTag() + ".wav");
    auto claim = renders.claim (out);
    startJob (live.busy.aligning, [stem, out, len = live.alignLenSec, leadSec, claim, show] (JobRunner::Context&) -> JobRunner::Completion
    {
        bool ok = false;
        try { ok = AudioAligner::trimToRegion (stem, 0.0, len, out, leadSec); }
        catch (...) {}

        return [claim, show, file = ok ? out : stem] { show (file); };
    });
}

//==============================================================================
void AlignmentFlow::alignFailed (const juce::String& status)
{
    live.busy.aligning = false;
    live.busy.upgrading = false;
    window.updateFlowGating();
    window.setStatus (status, false);
}

void AlignmentFlow::alignLoadedStemAndSync()
{
    if (shown())
        host.stopTake();

    if (! isUsableRecording (takeFile()) || live.generatedVersions.isEmpty()
        || ! isUsableFile (live.loadedStemFile))
        return alignFailed ("Align failed");

    // With sync left, inSync() stays false after a failed alignment, so the carry-over in
    // startAlignment does nothing then.
    if (inSync())
        leaveSync();

    // The loaded stem's version when it indexes a generated version, else the active one:
    // loadedStemVersion -1 with activeVersion 1 gives 1.
    const auto v = juce::isPositiveAndBelow (live.loadedStemVersion, live.generatedVersions.size())
                       ? live.loadedStemVersion : live.activeVersion;

    StemAlignJob job;
    job.recording = takeFile();
    job.stem = live.loadedStemFile;
    job.out = partAlignedDir().getChildFile ("aligned_" + alignFileTag() + ".wav");

    // A saved region is preferred over the version file: for version 0 with region 12 to 48.5 s
    // that did not fall back, the aligner gets the region and its lead; regions are checked only
    // for versions 0 and 1.
    if (v >= 0 && v < 2 && 0.0 <= live.verRegionStart[v] && live.verRegionStart[v] < live.verRegionEnd[v]
        && ! live.verFellBack[v])
    {
        job.hasRegion = true;
        job.regionStart = live.verRegionStart[v];
        job.regionEnd = live.verRegionEnd[v];
        job.regionLead = live.verLeadSilence[v];
        return startAlignment (job, true);
    }

    // Without a usable region the whole version file is matched; with neither, the part reports
    // that it cannot align.
    job.version = versionFile (live.generatedVersions[v]);
    if (isUsableFile (job.version))
        return startAlignment (job, true);

    alignFailed ("Cannot align upgrade (no saved region)");
}

void AlignmentFlow::startAlignment (StemAlignJob job, bool carryLocalCorrection)
{
    live.alignSource = job.stem.getFullPathName();
    auto claim = renders.claim (job.out);

    startJob (live.busy.aligning, [this, job, claim, carryLocalCorrection] (JobRunner::Context&) -> JobRunner::Completion
    {
        const auto outcome = job.run();

        return [this, outcome, out = job.out, claim, carryLocalCorrection]
        {
            onAutoAlignDone (outcome.result, out, outcome.trimmed);

            // No carry-over when the caller asked for none or when the result did not end in sync,
            // as after any failure in onAutoAlignDone.
            if (! carryLocalCorrection || ! inSync())
                return;

            // A correction the user made to the locally separated stem carries over.
            const auto local = live.alignCache.find (stemKey (live.loadedStemVersion, live.loadedStemInstrument, true));
            if (local != live.alignCache.end() && local->second.isCorrected())
            {
                setShiftAndStretch (local->second.shiftMs, local->second.stretch);
                reRenderAligned();
            }
        };
    });
}

void AlignmentFlow::onAutoAlignDone (const AudioAligner::Result& r, const juce::File& file, bool trimmed)
{
    live.busy.aligning = false;
    live.busy.upgrading = false;
    window.updateFlowGating();

    // Checks run in order: aligner failure, confidence below StemAlignJob::minConfidence, then a
    // missing trimmed file; each stops with a non-busy status and leaves the previous alignment
    // fields as they were.
    if (! r.ok)
        return window.setStatus ("Align failed: " + r.message, false);

    if (r.confidence < StemAlignJob::minConfidence)
        return window.setStatus ("Low-confidence match (" + juce::String (r.confidence, 2) + ") - skipped trim, align manually", false);

    if (! trimmed || ! isUsableFile (file))
        return window.setStatus ("Aligned but trim failed", false);

    // The region comes from the aligner: genStartSec 12.5 and genEndSec 42.5 give start 12.5 and
    // length 30.
    live.alignStartSec = r.genStartSec;
    live.alignLenSec = r.genEndSec - r.genStartSec;
    live.alignLeadSilence = r.recLeadSec;
    live.alignedStemFile = live.alignAdjustedFile = file.getFullPathName();
    enterSyncCompare (file, true);
    saveAlignToCache();
    host.markProjectDirty();
    window.setStatus ("Aligned @ " + juce::String (r.genStartSec, 2) + "s, len " + juce::String (r.genEndSec - r.genStartSec, 2)
                          + "s, tempo x" + juce::String (r.tempoRatio, 3) + ", conf " + juce::String (r.confidence, 2)
                          + " - playing both, drag to compare",
                      true);
    // Clean-up runs last, after the new file is in the live state and the cache, so it is kept.
    cleanupTransients();
}

void AlignmentFlow::offerAlignment()
{
    window.offerAlignment();
}

void AlignmentFlow::alignPromptChosen (bool autoAlign)
{
    if (! autoAlign)
    {
        live.genSelected = true;
        return shown() ? host.selectGenerated (live.loadedStemFile, true) : void();
    }

    const auto v = juce::isPositiveAndBelow (live.loadedStemVersion, live.generatedVersions.size())
                       ? live.loadedStemVersion : live.activeVersion;
    StemAlignJob job;
    job.recording = takeFile();
    // This route matches against the version file as stored, with no region, and needs all three
    // files usable.
    job.version = juce::File (live.generatedVersions[v]);
    job.stem = live.loadedStemFile;
    job.out = partAlignedDir().getChildFile ("aligned_" + alignFileTag() + ".wav");

    if (! isUsableRecording (job.recording) || ! isUsableFile (job.version) || ! isUsableFile (job.stem))
        return alignFailed ("Align failed");

    startAlignment (job, false);
}

} // namespace ond
