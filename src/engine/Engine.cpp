/*
 * Keeps one PartWork per part record of the host and moves the host's current part, take and
 * preview players between them. Works are created as records appear (matchRecords) and filled from
 * their record at most once (load). presentShownPart pushes the shown part's live state into the
 * host's preview and its view, and saveShownPart / saveIntoParts write live state back into the
 * records before a save. `presented` says whether the host's preview holds the shown part, and
 * loadedRestore ties the works to the host's restore count. After a project restore, restored()
 * must run to rebuild every part.
 */
#include "engine/Engine.h"

#include "plugin/InstanceFiles.h"
#include "engine/EngineHost.h"
#include "playback/StemPlayer.h"

namespace ond
{
namespace
{
constexpr float halfGain = 0.5011872f; // -6 dB

// Muted wins over attenuated: both set gives 0, attenuated alone gives halfGain, neither gives
// unity.
float previewGain (bool muted, bool attenuated)
{
    return muted ? 0.0f : attenuated ? halfGain : 1.0f;
}

bool usable (const juce::String& path)
{
    return path.isNotEmpty() && isUsableFile (juce::File (path));
}
} // namespace

// Capturing the restore count here lets saveIntoParts write until the host's count moves past it.
Engine::Engine (EngineHost& h) : host (h), accountJobs (h.partJobs()), loadedRestore (h.restoreCount())
{
    matchRecords();
}

Engine::~Engine() = default;

//==============================================================================
void Engine::attach (WorkflowView& v)
{
    view = &v;

    // Only an attach before any presentation presents; `presented` is reset only by restored(), so
    // a window reopened later finds the preview as it was left.
    if (! presented)
        presentShownPart();
}

void Engine::detach (WorkflowView& v)
{
    // A detach from a window that is not the attached one is ignored.
    if (view == &v)
        view = nullptr;
}

//==============================================================================
int Engine::shownIndex() const
{
    return host.currentPart();
}

PartWork& Engine::shown()
{
    return part (shownIndex());
}

PartWork& Engine::part (int index)
{
    // Records may have grown since the last call, so works are matched first; the index is
    // clamped, e.g. with 3 parts index 5 gives part 2 and -1 gives part 0.
    matchRecords();
    return *works[(size_t) juce::jlimit (0, (int) works.size() - 1, index)];
}

void Engine::matchRecords()
{
    // Works only grow, each new one taking the next index, so a part keeps its PartWork and its
    // index.
    while (works.size() < host.partRecords().size())
        works.push_back (std::make_unique<PartWork> (*this, host, (int) works.size()));
}

void Engine::load (PartWork& p)
{
    // The flag is set before the record is read, so a part whose record is invalid also counts as
    // loaded and keeps its defaults.
    if (std::exchange (p.loaded, true))
        return;

    const auto& record = host.partRecords()[(size_t) p.index];

    if (record.valid)
        p.live.loadLiveStateFrom (record);

    // The shown part's take is the processor's; one made since the record was written is newer.
    if (p.index == shownIndex())
    {
        host.keepPartRecordingCurrent();
        host.loadRecordingFrom (record);
    }
}

AuthInfo Engine::account() const
{
    return host.getAuthInfo();
}

void Engine::runAccountJob (BackgroundWork work)
{
    // Tagged with part -1, so the job belongs to no part; the completion comes from `work` itself
    // and the last callback does nothing.
    accountJobs.start (host.partJobs().tagFor (-1),
                       [work = std::move (work)] (JobRunner::Context& job) -> JobRunner::Completion { return work (job.guard()); },
                       [] {});
}

//==============================================================================
void Engine::showPart (int index)
{
    // Showing the part already shown, or an index outside the records, does nothing.
    if (index == shownIndex() || index < 0 || index >= (int) host.partRecords().size())
        return;

    // A part never loaded has nothing newer than its record, so it is not written back.
    if (shown().loaded)
        saveShownPart();

    // The current part is set first so that presentShownPart's shown() is the new part.
    host.setCurrentPart (index);
    host.loadRecordingFrom (host.partRecords()[(size_t) index]);
    presentShownPart();
}

void Engine::addPart()
{
    host.partRecords().emplace_back();
    matchRecords();
}

void Engine::clearShownPart()
{
    auto& p = shown();
    const auto index = p.index;
    // Marking it loaded keeps a later load from filling the cleared part back from its record.
    p.loaded = true;

    host.leaveSync();
    p.live.clearPartFields();
    host.partJobs().resultReplaced (index);

    host.stopTake();
    host.setPreviewPlaying (false);
    // An empty record empties the host's recording; source 0 makes the recording the preview's
    // source.
    host.loadRecordingFrom ({});
    host.setPreviewSource (0);
    host.recordingPlayer().gain = 1.0f;
    host.generatedPlayer().gain = 1.0f;

    // The part's take and everything made from it.
    host.clearDawStem (index);
    host.deleteTake (index);

    host.partFolder (index).deleteRecursively();
    p.view.showPart();
}

//==============================================================================
void Engine::saveShownPart()
{
    auto& p = shown();
    auto& record = host.partRecords()[(size_t) p.index];

    // The preview holds the part's own mode only once it was presented.
    if (presented)
    {
        // The host's preview mode is read back into the part only when the preview held this part;
        // source 1 is the generated side.
        p.live.inSync = host.previewInSync();
        p.live.genSelected = host.previewSource() == 1;
        p.alignment.saveAlignToCache();
    }

    p.live.saveLiveStateInto (record);
    // Marked valid so saveIntoParts writes this record on later saves.
    record.valid = true;
    host.storeRecordingInto (record);
}

void Engine::saveIntoParts()
{
    // Between a restore and its arrival here the parts' work is an older project's.
    if (loadedRestore != host.restoreCount())
        return;

    matchRecords();

    for (auto& p : works)
    {
        const auto isShown = p->index == shownIndex();

        // A part nobody has worked on since its record was written is its record.
        if (! p->loaded || ! (host.partRecords()[(size_t) p->index].valid || (isShown && presented)))
            continue;

        if (isShown)
            saveShownPart();
        else
            p->live.saveLiveStateInto (host.partRecords()[(size_t) p->index]);
    }
}

void Engine::restored()
{
    loadedRestore = host.restoreCount();
    works.clear(); // every part's jobs end with its scope
    matchRecords();

    // Every part is loaded now, not on demand, so the next save writes all of them.
    for (auto& p : works)
        load (*p);

    // The preview follows the restored project once somebody can hear it.
    presented = false;

    if (view != nullptr)
        presentShownPart();

    // Host-synced stems are rebuilt only after every restored part is loaded.
    host.rebuildDawStems();
}

bool Engine::blocksInstanceCleanUp() const
{
    for (const auto& p : works)
        if (p->live.busy.blocksInstanceCleanUp())
            return true;

    return false;
}

juce::Array<juce::File> Engine::filesInUse() const
{
    juce::Array<juce::File> files;

    for (const auto& p : works)
        files.addArray (p->alignment.filesInUse());

    return files;
}

//==============================================================================
void Engine::presentShownPart()
{
    auto& p = shown();
    auto& live = p.live;
    load (p);
    presented = true;

    host.leaveSync();
    host.setPreviewPlaying (false);
    host.recordingPlayer().gain = previewGain (live.recMuted, live.recAttenuated);
    host.generatedPlayer().gain = previewGain (live.genMuted, live.genAttenuated);
    // Cleared here; the lower view is set again by presentGeneratedSide once the aligned stems
    // come back.
    live.generatedView = {};

    // On another machine the aligned stem is made again from its source before it is shown.
    UiSession now;
    live.saveLiveStateInto (now);

    // The callback drops its result when another part became shown meanwhile.
    p.alignment.recreateAlignedStems (now, [this, &p]
    {
        if (p.index != shownIndex())
            return;

        presentGeneratedSide (p);
        p.view.showPart();
    });

    // The part is shown at once, before the aligned stems are ready.
    p.view.showPart();
}

void Engine::presentGeneratedSide (PartWork& p)
{
    auto& live = p.live;

    if (! live.inSync)
    {
        const juce::File bottom (live.bottomFile);
        // Bumping the revision makes the view read the path again even when it is unchanged.
        live.generatedView = { bottom, live.generatedView.revision + 1 };

        if (isUsableFile (bottom) && live.genSelected && live.genSource != 0)
            host.selectGenerated (bottom, false);

        return;
    }

    const juce::File aligned (live.alignedStemFile);
    live.genSource = 3;

    const auto adjustedUsable = usable (live.alignAdjustedFile);
    // The adjusted render is played when usable, otherwise the plain aligned stem.
    const auto played = adjustedUsable ? juce::File (live.alignAdjustedFile) : aligned;
    live.bottomFile = played.getFullPathName();
    host.selectGenerated (played, false);
    host.setSyncMode (true, false);

    // The view spans the recording's length, or the generated player's when the recording has no
    // tracks; at least 0.001 s.
    auto total = host.recordingPlayer().lengthSeconds();
    if (host.recordingPlayer().tracks.empty())
        total = host.generatedPlayer().lengthSeconds();

    live.generatedView = { aligned, live.generatedView.revision + 1, true, juce::jmax (0.001, total),
                           live.offsetMs / 1000.0, live.stretch };

    // A Shift or Stretch correction without a usable adjusted file is rendered again; at 0 ms and
    // 1.0 the aligned stem already plays as is.
    if ((live.offsetMs != 0.0 || live.stretch != 1.0) && ! adjustedUsable)
        p.alignment.reRenderAligned();
}
} // namespace ond
