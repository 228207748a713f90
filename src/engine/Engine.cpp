#include "engine/Engine.h"

#include "plugin/InstanceFiles.h"
#include "plugin/PluginProcessor.h"

namespace ond
{
namespace
{
constexpr float halfGain = 0.5011872f; // -6 dB

float previewGain (bool muted, bool attenuated)
{
    return muted ? 0.0f : attenuated ? halfGain : 1.0f;
}

bool usable (const juce::String& path)
{
    return path.isNotEmpty() && isUsableFile (juce::File (path));
}
} // namespace

Engine::Engine (OndalureAudioProcessor& p) : processor (p), accountJobs (p.jobRunner), loadedRestore (p.stateRestores.load())
{
    matchRecords();
}

Engine::~Engine() = default;

//==============================================================================
void Engine::attach (WorkflowView& v)
{
    view = &v;

    if (! presented)
        presentShownPart();
}

void Engine::detach (WorkflowView& v)
{
    if (view == &v)
        view = nullptr;
}

//==============================================================================
int Engine::shownIndex() const
{
    return processor.currentPartIdx;
}

PartWork& Engine::shown()
{
    return part (shownIndex());
}

PartWork& Engine::part (int index)
{
    matchRecords();
    return *works[(size_t) juce::jlimit (0, (int) works.size() - 1, index)];
}

void Engine::matchRecords()
{
    while (works.size() < processor.parts.size())
        works.push_back (std::make_unique<PartWork> (*this, processor, (int) works.size()));
}

void Engine::load (PartWork& p)
{
    if (std::exchange (p.loaded, true))
        return;

    const auto& record = processor.parts[(size_t) p.index];

    if (record.valid)
        p.live.loadLiveStateFrom (record);

    // The shown part's take is the processor's; one made since the record was written is newer.
    if (p.index == shownIndex())
    {
        processor.keepPartRecordingCurrent();
        processor.loadRecordingFrom (record);
    }
}

AuthInfo Engine::account() const
{
    return processor.getAuthInfo();
}

void Engine::runAccountJob (BackgroundWork work)
{
    accountJobs.start (processor.jobRunner.tagFor (-1),
                       [work = std::move (work)] (JobRunner::Context& job) -> JobRunner::Completion { return work (job.guard()); },
                       [] {});
}

//==============================================================================
void Engine::showPart (int index)
{
    if (index == shownIndex() || index < 0 || index >= (int) processor.parts.size())
        return;

    if (shown().loaded)
        saveShownPart();

    processor.currentPartIdx = index;
    processor.loadRecordingFrom (processor.parts[(size_t) index]);
    presentShownPart();
}

void Engine::addPart()
{
    processor.parts.emplace_back();
    matchRecords();
}

void Engine::clearShownPart()
{
    auto& p = shown();
    const auto index = p.index;
    p.loaded = true;

    processor.leaveSync();
    p.live.clearPartFields();
    processor.jobRunner.resultReplaced (index);

    processor.stopTake();
    processor.previewPlaying = false;
    processor.loadRecordingFrom ({});
    processor.playSource = 0;
    processor.recPlayer.gain = 1.0f;
    processor.genPlayer.gain = 1.0f;

    // The part's take and everything made from it.
    processor.clearDawStem (index);
    processor.recordingFile = processor.partRecordingFile (index);

    if (processor.recordingFile.existsAsFile())
        processor.recordingFile.deleteFile();

    processor.partFolder (index).deleteRecursively();
    p.view.showPart();
}

//==============================================================================
void Engine::saveShownPart()
{
    auto& p = shown();
    auto& record = processor.parts[(size_t) p.index];

    // The preview holds the part's own mode only once it was presented.
    if (presented)
    {
        p.live.inSync = processor.inSync;
        p.live.genSelected = processor.playSource == 1;
        p.alignment.saveAlignToCache();
    }

    p.live.saveLiveStateInto (record);
    record.valid = true;
    processor.storeRecordingInto (record);
}

void Engine::saveIntoParts()
{
    // Between a restore and its arrival here the parts' work is an older project's.
    if (loadedRestore != processor.stateRestores.load())
        return;

    matchRecords();

    for (auto& p : works)
    {
        const auto isShown = p->index == shownIndex();

        // A part nobody has worked on since its record was written is its record.
        if (! p->loaded || ! (processor.parts[(size_t) p->index].valid || (isShown && presented)))
            continue;

        if (isShown)
            saveShownPart();
        else
            p->live.saveLiveStateInto (processor.parts[(size_t) p->index]);
    }
}

void Engine::restored()
{
    loadedRestore = processor.stateRestores.load();
    works.clear(); // every part's jobs end with its scope
    matchRecords();

    for (auto& p : works)
        load (*p);

    // The preview follows the restored project once somebody can hear it.
    presented = false;

    if (view != nullptr)
        presentShownPart();

    processor.rebuildDawStems();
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

    processor.leaveSync();
    processor.previewPlaying = false;
    processor.recPlayer.gain = previewGain (live.recMuted, live.recAttenuated);
    processor.genPlayer.gain = previewGain (live.genMuted, live.genAttenuated);
    live.generatedView = {};

    // On another machine the aligned stem is made again from its source before it is shown.
    UiSession now;
    live.saveLiveStateInto (now);

    p.alignment.recreateAlignedStems (now, [this, &p]
    {
        if (p.index != shownIndex())
            return;

        presentGeneratedSide (p);
        p.view.showPart();
    });

    p.view.showPart();
}

void Engine::presentGeneratedSide (PartWork& p)
{
    auto& live = p.live;

    if (! live.inSync)
    {
        const juce::File bottom (live.bottomFile);
        live.generatedView = { bottom, live.generatedView.revision + 1 };

        if (isUsableFile (bottom) && live.genSelected && live.genSource != 0)
            processor.selectGenerated (bottom, false);

        return;
    }

    const juce::File aligned (live.alignedStemFile);
    live.genSource = 3;

    const auto adjustedUsable = usable (live.alignAdjustedFile);
    const auto played = adjustedUsable ? juce::File (live.alignAdjustedFile) : aligned;
    live.bottomFile = played.getFullPathName();
    processor.selectGenerated (played, false);
    processor.setSyncMode (true, false);

    auto total = processor.recPlayer.lengthSeconds();
    if (processor.recPlayer.tracks.empty())
        total = processor.genPlayer.lengthSeconds();

    live.generatedView = { aligned, live.generatedView.revision + 1, true, juce::jmax (0.001, total),
                           live.offsetMs / 1000.0, live.stretch };

    if ((live.offsetMs != 0.0 || live.stretch != 1.0) && ! adjustedUsable)
        p.alignment.reRenderAligned();
}
} // namespace ond
