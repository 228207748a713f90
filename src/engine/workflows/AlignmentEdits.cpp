// The Shift / Stretch corrections of the aligned stem: live preview, the coalesced re-render and
// the render staged for a drag; the align cache and the clean-up of leftover renders.

#include "engine/workflows/AlignmentFlow.h"

#include "align/TransientCleanup.h"
#include "plugin/InstanceFiles.h"
#include "engine/EngineHost.h"
#include "playback/StemPlayer.h"

namespace ond
{
namespace
{
// Position in seconds of the first track: its transport's next sample position over the reader's
// rate, so 441000 at 44100 Hz gives 10 s; 0 with no track, no reader source or no positive rate.
double readPosition (const StemPlayer& player)
{
    if (player.tracks.empty() || player.tracks.front()->readerSource == nullptr)
        return 0.0;

    const auto& track = *player.tracks.front();
    const auto rate = track.readerSource->getAudioFormatReader()->sampleRate;
    return rate > 0.0 ? (double) track.transport.getNextReadPosition() / rate : 0.0;
}
} // namespace

//==============================================================================
void AlignmentFlow::refreshLivePreview()
{
    auto& view = live.generatedView;

    // The players hold the shown part only; another part's length is measured when it is shown.
    if (shown())
    {
        // The recording's length is preferred, the generated player's is the fallback when the
        // recording reports none, and the total is kept at least 0.001 s so it is never zero.
        auto total = host.recordingPlayer().lengthSeconds();
        if (total <= 0.0)
            total = host.generatedPlayer().lengthSeconds();

        view.previewTotalSec = juce::jmax (total, 0.001);
    }

    view.previewActive = true;
    view.previewShiftSec = live.offsetMs / 1000.0;
    view.previewStretch = live.stretch;
    window.showGeneratedView();
}

void AlignmentFlow::setShiftAndStretch (double shiftMs, double stretch)
{
    // Snapping happens before the change test, so 12.4 against a stored 12 counts as unchanged;
    // stretch 1.23456 becomes 1235 thousandths, 1.235, and 2.7 is clamped to 2.
    const auto ms = juce::jlimit (-9999.0, 9999.0, std::round (shiftMs));
    const auto factor = juce::jlimit (0.5, 2.0, std::round (stretch / 0.001) * 0.001);
    const auto changed = ms != live.offsetMs || factor != live.stretch;

    live.offsetMs = ms;
    live.stretch = factor;
    // Shown even when nothing changed, so the boxes display the snapped values rather than what
    // was typed.
    window.showSyncControls();

    if (changed)
        previewAdjustment();
}

void AlignmentFlow::previewAdjustment()
{
    // Any staged drag render was made with the old correction.
    dragOffer.invalidate();

    if (inSync())
        refreshLivePreview();
}

//==============================================================================
void AlignmentFlow::reRenderAligned()
{
    if (! inSync() || ! usable (live.alignSource))
        return;

    // The flag only records that another render is owed; the completion starts it, reading the
    // correction as it stands then, so three commits during one render lead to one more.
    if (live.busy.renderInFlight)
    {
        live.renderPending = true;
        return;
    }

    dragOffer.invalidate();
    // The snapshot is taken now, before the job, with the part's own lead silence rather than the
    // project lead the drag render uses.
    const auto render = currentRender (live.alignLeadSilence);
    const auto position = readPosition (host.generatedPlayer());
    const auto out = partAlignedDir().getChildFile ("adjusted_" + alignFileTag() + ".wav");
    const auto values = "shift " + juce::String (render.shiftMs, 0) + "ms  stretch x" + juce::String (render.stretch, 3);
    window.setStatus ("Adjusting: " + values + "...", true);
    // The claim is held by the job and its completion, keeping the file out of clean-up until the
    // result is taken.
    auto claim = renders.claim (out);

    startJob (live.busy.renderInFlight, [this, render, out, claim, position, values] (JobRunner::Context&) -> JobRunner::Completion
    {
        const auto ok = render.renderTo (out);

        return [this, ok, out, claim, position, values]
        {
            // The file must still be there: a render whose file went meanwhile failed.
            if (ok && isUsableFile (out))
            {
                live.bottomFile = live.alignAdjustedFile = out.getFullPathName();

                // Players hold only the shown part, but the DAW stem below is updated for any
                // part.
                if (shown())
                    playAdjusted (out, position);

                host.setDawStem (part(), out, takeStartSec());
                refreshLivePreview();
                saveAlignToCache();
                window.setStatus ("Adjust: " + values, true);
            }
            else
            {
                window.setStatus ("Adjust render failed", false);
            }

            // Either the queued re-render runs, or, with nothing queued, the drag file is staged
            // for the correction that has settled.
            if (std::exchange (live.renderPending, false))
                reRenderAligned();
            else
                stageDragRender();
        };
    });
}

void AlignmentFlow::playAdjusted (const juce::File& out, double position)
{
    host.generatedPlayer().clearStems();
    host.generatedPlayer().loadStem ("clip", out);

    // The recording is prepared only when the take is usable; both players then get the same
    // position, clamped at 0, so they stay together.
    if (isUsableRecording (host.takeFile()))
        host.prepareRecordingPlayback();

    host.recordingPlayer().setPositionAll (juce::jmax (position, 0.0));
    host.generatedPlayer().setPositionAll (juce::jmax (position, 0.0));

    if (host.previewInSync())
    {
        host.setPreviewPlaying (true);
        host.recordingPlayer().play();
        host.generatedPlayer().play();
    }

    host.notifyStateChanged();
}

void AlignmentFlow::stageDragRender()
{
    if (! alignmentExists())
        return;

    const auto staging = dragOffer.stage (currentStem(), partAlignedDir());
    // The lead comes from StemRender::projectLead with the take start and the part's lead silence.
    const auto render = currentRender (StemRender::projectLead (takeStartSec(), live.alignLeadSilence));
    auto claim = renders.claim (staging.file);

    jobs.start (currentTag(),
                [this, render, staging, claim] (JobRunner::Context&) -> JobRunner::Completion
                {
                    const auto ok = render.renderTo (staging.file);
                    return [this, staging, claim, ok] { dragOffer.staged (staging, ok); };
                },
                [this, staging] { dragOffer.staged (staging, false); });
}

//==============================================================================
void AlignmentFlow::saveAlignToCache()
{
    if (live.loadedStemVersion < 0 || live.loadedStemInstrument.isEmpty())
        return;

    // One entry per stem key; saving again for the same stem replaces it with the current
    // alignment and correction.
    live.alignCache[currentKey()] = { live.alignedStemFile, live.alignAdjustedFile, live.alignSource,
                                      live.alignStartSec, live.alignLenSec, live.alignLeadSilence,
                                      live.offsetMs, live.stretch };
}

void AlignmentFlow::loadAlignFromCache()
{
    const auto entry = live.loadedStemVersion >= 0 && live.loadedStemInstrument.isNotEmpty()
                           ? live.alignCache.find (currentKey()) : live.alignCache.end();

    // An entry whose aligned file has gone from disk counts as missing, and the state resets to no
    // alignment with identity correction.
    if (entry != live.alignCache.end() && usable (entry->second.aligned))
    {
        const auto& s = entry->second;
        live.alignedStemFile = s.aligned;
        live.alignAdjustedFile = s.adjusted;
        live.alignSource = s.source;
        live.alignStartSec = s.startSec;
        live.alignLenSec = s.lenSec;
        live.alignLeadSilence = s.leadSec;
        setShiftAndStretch (s.shiftMs, s.stretch);
        return;
    }

    live.alignedStemFile = live.alignAdjustedFile = live.alignSource = {};
    live.alignStartSec = live.alignLenSec = live.alignLeadSilence = 0.0;
    setShiftAndStretch (0.0, 1.0);
}

juce::Array<juce::File> AlignmentFlow::filesInUse() const
{
    auto files = renders.claimedFiles();

    if (dragOffer.stagedFile() != juce::File())
        files.add (dragOffer.stagedFile());

    return files;
}

void AlignmentFlow::cleanupTransients()
{
    if (live.busy.blocksTransientCleanUp())
        return;

    TransientCleanup c;
    c.alignedDir = partAlignedDir();
    c.outDir = partOutDir();

    // Files the live state points at, every corrected file in the cache and the staged drag file
    // are all kept.
    for (const auto& path : { live.alignedStemFile, live.alignAdjustedFile, live.bottomFile })
        if (path.isNotEmpty())
            c.keep.add (juce::File (path).getFullPathName());

    c.keep.addArray (aligncache::correctedFiles (live.alignCache));

    if (dragOffer.stagedFile() != juce::File())
        c.keep.add (dragOffer.stagedFile().getFullPathName());

    c.stemCacheEmpty = live.stemCacheMap.empty();
    c.songsRecreatable = true;

    // Only the first two versions are checked: each whose file is on disk needs a region that did
    // not fall back, so version 0 with region 10 to 40 keeps it true while version 1 with start -1
    // makes it false.
    for (int v = 0; v < juce::jmin (2, live.generatedVersions.size()); ++v)
        if (isUsableFile (versionFile (live.generatedVersions[v])))
            c.songsRecreatable = c.songsRecreatable && live.verRegionStart[v] >= 0.0
                                 && live.verRegionStart[v] < live.verRegionEnd[v] && ! live.verFellBack[v];

    c.run (renders);
}
} // namespace ond
