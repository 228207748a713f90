/*
 * Turns delivered versions into playable instrument stems for the shown part and switches between
 * them. playProcessVersion runs a separation job for a version slot; separationDone then fills the
 * stem cache and region data, while separationFailed clears the busy state. loadVersionInstrument
 * and showCachedAlignment serve later picks from the align cache or the stem cache before falling
 * back to waiting on a separation. The upgrade path confirms a charge only when no cached or
 * listed stem exists, runs a stem job, and hands the file to the alignment. Caches are keyed by
 * stemKey of slot, stem name and a flag that is true for separated stems and false for upgraded
 * ones.
 */
#include "engine/workflows/StemsFlow.h"

#include "core/StemKey.h"
#include "engine/Instruments.h"
#include "plugin/PaidJobHold.h"
#include "engine/EngineHost.h"
#include "playback/StemPlayer.h"
#include "stems/StemNames.h"
#include "stems/SunoStemList.h"

namespace ond
{
namespace
{
// Two versions per generation; slotCount caps the delivered list at this.
constexpr int kVersionSlots = 2;
// How long the full ring stays shown after an auto-played separation before it is cleared.
constexpr int kRingHoldMs = 1200;

bool isFile (const juce::String& path)
{
    // Only absolute paths to existing files count.
    return juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
}

juce::String versionText (int slot)
{
    return "Version " + juce::String (slot + 1);
}
} // namespace

StemsFlow::StemsFlow (const WorkflowContext& c, StemAlignment& a) : Workflow (c), alignment (a) {}

//==============================================================================
int StemsFlow::slotCount() const
{
    // For example, one delivered version gives 1, and three entries still give 2.
    return juce::jmin (kVersionSlots, live.generatedVersions.size());
}

juce::File StemsFlow::stemsFolder() const
{
    return host.instanceDir().getChildFile ("p" + juce::String (part())).getChildFile ("stems");
}

bool StemsFlow::stemShown() const
{
    // In the shown part the host's preview decides, otherwise the stored flag does; an upgraded
    // stem (genSource 3, the value showSunoStem sets) with its file present counts either way.
    return (shown() ? host.previewInSync() : live.inSync) || (live.genSource == 3 && live.loadedStemFile.existsAsFile());
}

std::vector<SeparationJob::InstrPlan> StemsFlow::allowedPlans() const
{
    const auto allowed = host.getAuthInfo().instruments;
    std::vector<SeparationJob::InstrPlan> plans;

    // One plan per instrument whose family the account allows, kept in kInstruments order.
    for (int i = 0; i < (int) kInstruments.size(); ++i)
        if (allowed.contains (instrumentFamily (i)))
            plans.push_back (SeparationJob::InstrPlan::forInstrument (kInstruments[(size_t) i]));

    return plans;
}

juce::StringArray StemsFlow::allowedStemNames() const
{
    juce::StringArray names;

    for (const auto& plan : allowedPlans())
        names.addIfNotAlreadyThere (plan.name);

    return names;
}

double StemsFlow::learnedPrepSeconds() const
{
    // The stored preparation time, 120 s by default, clamped to 5..600 s, so a stored 1000 gives
    // 600.
    return juce::jlimit (5.0, 600.0, host.userSettings().getDoubleValue ("stemPrepSeconds", 120.0));
}

//==============================================================================
void StemsFlow::playProcessVersion (int slot, bool autoPlay)
{
    // Invalid slots and a slot already preparing are skipped, so each slot runs at most one
    // separation at a time through this method.
    if (slot < 0 || slot >= slotCount() || live.busy.versionPreparing[slot])
        return;

    const auto target = instrumentToStem (live.instrument());
    // The server's version index when one was recorded, else the slot itself.
    const auto server = live.serverVersionIndex[slot] >= 0 ? live.serverVersionIndex[slot] : slot;
    const auto region = VersionRegion::fromClips (live.generationClips, server);

    SeparationJob::Request request;
    request.slot = slot;
    request.stemJobId = region.stemJobId;
    request.target = target;
    request.stemsFolder = stemsFolder();
    request.plans = allowedPlans();
    request.prepSeconds = learnedPrepSeconds();

    // Only the auto-played version takes the stem busy flag and the generate ring; a background
    // separation runs without ring progress.
    if (autoPlay)
    {
        live.busy.stemBusy = true;
        live.rings.generate->store (0.75f);
        request.ring = live.rings.generate;
        window.showStage ("Separating stems");
    }

    live.busy.versionPreparing[slot] = true;
    window.updateFlowGating();

    // Without a stem job id there is nothing to separate, and the failure path clears the flags
    // just set.
    if (region.stemJobId.isEmpty())
    {
        separationFailed (slot, autoPlay, "Couldn't prepare the track, please retry", 0);
        return;
    }

    auto* jobHost = &host;
    jobs.start (currentTag(),
                [this, jobHost, request, region, slot, autoPlay] (JobRunner::Context& job) -> JobRunner::Completion
                {
                    PaidJobHold paid (*jobHost, job);
                    const auto result = SeparationJob::run (paid, job.guard(), request);

                    // A quiet end returns an empty completion, so no message-thread step follows.
                    if (result.end == StemJob::Outcome::End::quiet)
                        return {};

                    // Successful runs longer than one second are reported to the host as the new
                    // preparation time.
                    if (result.end == StemJob::Outcome::End::done && result.elapsedSeconds > 1.0)
                        jobHost->setStemPrepSeconds (result.elapsedSeconds);

                    return [this, result, region, slot, autoPlay, target = request.target]
                    {
                        if (result.end == StemJob::Outcome::End::done)
                            separationDone (slot, autoPlay, target, result, region);
                        else
                            separationFailed (slot, autoPlay, result.error, result.httpStatus);
                    };
                },
                [this, slot, autoPlay]
                {
                    // The part's result was replaced (a new generation) or another part is shown.
                    live.busy.versionPreparing[slot] = false;
                    // Only an auto-play job took stemBusy, so a background one leaves it as it is.
                    live.busy.stemBusy = autoPlay ? false : live.busy.stemBusy;
                    window.updateFlowGating();
                });
}

void StemsFlow::separationDone (int slot, bool autoPlay, const juce::String& target,
                                const SeparationJob::Result& result, const VersionRegion& region)
{
    if (autoPlay)
        live.busy.stemBusy = false;

    live.busy.versionPreparing[slot] = false;

    // Files are paired with names by index, each stored under this slot's separation key.
    for (int k = 0; k < result.names.size(); ++k)
        live.stemCacheMap[stemKey (slot, result.names[k], true)] = result.files[k].getFullPathName();

    live.verLeadSilence[slot] = region.leadSilence;
    live.verRegionStart[slot] = region.start;
    live.verRegionEnd[slot] = region.end;
    live.verFellBack[slot] = region.fellBack;
    live.versionReady[slot] = true;

    if (autoPlay)
    {
        // The auto-played version loads the chosen stem using the region's length and lead
        // silence.
        alignment.loadAlignedCroppedStem (slot, target, result.chosen, region.length(), region.leadSilence);
        live.versionSeen[slot] = true;
        live.rings.generate->store (1.0f);
        live.busy.generating = false;
        window.updateGenerateLabel();

        // After the hold the ring goes from 1 to -1 only if it still reads 1; a value stored
        // meanwhile by a new generation is kept.
        juce::Timer::callAfterDelay (kRingHoldMs, [ring = live.rings.generate]
        {
            auto full = 1.0f;
            ring->compare_exchange_strong (full, -1.0f);   // unless a new generation took the ring
        });

        window.setStatus ("Ready - playing " + target, true);
    }
    else
    {
        window.setStatus (versionText (slot) + " ready - click to compare", true);
    }

    window.updateFlowGating();
    host.markProjectDirty();
    alignment.cleanupTransients();
}

void StemsFlow::separationFailed (int slot, bool autoPlay, const juce::String& message, int httpStatus)
{
    live.busy.versionPreparing[slot] = false;

    // On auto-play the whole generation ends here, so the generate state is reset; a background
    // slot is only reported unavailable.
    if (autoPlay)
    {
        live.busy.stemBusy = false;
        live.busy.generating = false;
        live.rings.generate->store (-1.0f);
        window.updateGenerateLabel();

        if (! window.showOutOfCreditsIfNeeded (httpStatus, message))
            window.setError (message.isEmpty() ? "Couldn't prepare the track, please retry" : message);
    }
    else if (! window.showOutOfCreditsIfNeeded (httpStatus, message))
    {
        window.setStatus (versionText (slot) + " unavailable", true);
    }

    window.updateFlowGating();
}

//==============================================================================
bool StemsFlow::showCachedAlignment (int slot, const juce::String& stem, bool fromSuno)
{
    // The align cache uses the separated flag, which is the inverse of fromSuno.
    const auto cached = live.alignCache.find (stemKey (slot, stem, ! fromSuno));

    if (cached == live.alignCache.end() || ! isFile (cached->second.aligned))
        return false;

    // An adjusted file, when present, is shown instead of the plain aligned one.
    const auto shown = isFile (cached->second.adjusted) ? cached->second.adjusted : cached->second.aligned;
    live.loadedFromSuno = fromSuno;
    live.loadedStemVersion = slot;
    live.loadedStemInstrument = stem;
    live.activeVersion = slot;
    alignment.loadAlignFromCache();
    alignment.enterSyncCompare (juce::File (shown), false);
    window.refreshSelectionVisuals();
    return true;
}

void StemsFlow::loadVersionInstrument (int slot, const juce::String& stemName)
{
    if (slot < 0 || slot >= slotCount() || stemName.isEmpty())
        return;

    live.versionSeen[slot] = true;
    live.loadedFromSuno = false;

    // Order of preference: a finished alignment first, then a separated stem that still needs
    // aligning, else the slot is still preparing and only the status changes.
    if (showCachedAlignment (slot, stemName, false))
        return;

    const auto cached = live.stemCacheMap.find (stemKey (slot, stemName, true));

    if (cached != live.stemCacheMap.end() && isFile (cached->second))
    {
        const juce::File stem (cached->second);
        // The stem's own length, with the lead silence separationDone stored for the slot.
        alignment.loadAlignedCroppedStem (slot, stemName, stem, stemLengthSeconds (stem), live.verLeadSilence[slot]);
        return;
    }

    window.setStatus (versionText (slot) + " preparing...", true);
    window.updateFlowGating();
}

//==============================================================================
void StemsFlow::onUpgradeQuality()
{
    // The feature gate comes before the busy checks, so a locked account gets its message even
    // while a job runs.
    if (! host.getAuthInfo().sunoStem)
    {
        window.setStatus ("Sound quality upgrade is a Max feature", false);
        return;
    }

    const auto& busy = live.busy;

    if (busy.generateInFlight || busy.stemBusy || busy.upgrading || busy.aligning)
        return;

    if (! stemShown())
    {
        window.setStatus ("Pick a version first", false);
        return;
    }

    // The loaded stem's version, else the active one.
    const auto slot = live.loadedStemVersion >= 0 ? live.loadedStemVersion : live.activeVersion;
    requestSunoInstrument (slot, instrumentToStem (live.instrument()));
}

void StemsFlow::requestSunoInstrument (int slot, const juce::String& stem)
{
    // Nothing would be charged, so the stem loads without asking.
    if (! wouldChargeUpgrade (slot, stem))
    {
        loadSunoInstrument (slot, stem);
        return;
    }

    // Credits are not spent on a stem that could never be placed against the take.
    if (! upgradeCanBePlaced (slot))
    {
        window.setStatus ("Cannot align upgrade (no saved region)", false);
        return;
    }

    // The cost shown is read from the account info at the moment of asking.
    const auto cost = host.getAuthInfo().costStemSuno;
    window.confirm ("Upgrading to Max sound quality will use " + juce::String (cost) + " credits. Continue?",
                    [this, slot, stem] { loadSunoInstrument (slot, stem); }, "Continue");
}

bool StemsFlow::upgradeCanBePlaced (int slot) const
{
    // A saved region places the stem; otherwise a version entry that is an existing file also
    // allows it.
    if (placesStem (live.verRegionStart[slot], live.verRegionEnd[slot], live.verFellBack[slot]))
        return true;

    return isFile (live.generatedVersions[slot]);
}

bool StemsFlow::wouldChargeUpgrade (int slot, const juce::String& stem) const
{
    // A charge is expected only when no aligned or cached upgrade exists and the source clip has
    // no listed stem of this name. An invalid slot, an empty stem or an empty clip id never counts
    // as charging.
    if (slot < 0 || slot >= slotCount() || stem.isEmpty())
        return false;

    const auto key = stemKey (slot, stem, false);
    const auto aligned = live.alignCache.find (key);

    if (aligned != live.alignCache.end() && isFile (aligned->second.aligned))
        return false;

    const auto cached = live.stemCacheMap.find (key);

    if (cached != live.stemCacheMap.end() && isFile (cached->second))
        return false;

    const auto clip = live.genIds[slot];
    const SunoStemList list { live.stemClips, live.stemNames, live.stemIds };
    return clip.isNotEmpty() && list.matchStemId (clip, stem).isEmpty();
}

void StemsFlow::loadSunoInstrument (int slot, const juce::String& stem)
{
    // Taken before any work, so the upgrade start time covers the whole call.
    const auto t0 = (juce::int64) juce::Time::getMillisecondCounter();

    if (slot < 0 || slot >= slotCount() || stem.isEmpty())
    {
        live.loadedFromSuno = false;
        return;
    }

    live.versionSeen[slot] = true;

    // With a cached alignment, no upgrade stage or job runs.
    if (showCachedAlignment (slot, stem, true))
    {
        window.updateFlowGating();
        return;
    }

    // Deferred, so the busy flag and stage are set only on the paths that actually upgrade.
    const auto startUpgrade = [this, t0]
    {
        live.busy.upgrading = true;
        live.upgradeStartMs = t0;
        window.showStage ("Upgrading...");
        window.updateFlowGating();
    };

    const auto cached = live.stemCacheMap.find (stemKey (slot, stem, false));

    // An upgraded file already on disk only needs aligning, which runs under the upgrade stage.
    if (cached != live.stemCacheMap.end() && isFile (cached->second))
    {
        live.loadedFromSuno = true;
        live.loadedStemFile = juce::File (cached->second);
        live.loadedStemInstrument = stem;
        live.loadedStemVersion = live.activeVersion = slot;
        alignment.loadAlignFromCache();
        startUpgrade();
        alignment.alignLoadedStemAndSync();
        return;
    }

    if (! host.serviceConfirmed())
        return;

    const auto clip = live.genIds[slot];

    if (clip.isEmpty())
    {
        window.setStatus ("No source clip to upgrade", false);
        live.loadedFromSuno = false;
        window.updateFlowGating();
        return;
    }

    SunoStemJob::Request request;
    request.stem = stem;
    request.stemsFolder = stemsFolder();
    // A stem already listed for this clip is reused; only otherwise are the source clip and
    // candidates sent.
    request.reuseStemId = SunoStemList { live.stemClips, live.stemNames, live.stemIds }.matchStemId (clip, stem);

    if (! request.isReuse())
    {
        request.sourceClip = clip;
        request.candidates = wantCandidates (stem);
    }

    startUpgrade();
    runSunoStem (slot, std::move (request));
}

void StemsFlow::runSunoStem (int slot, SunoStemJob::Request request)
{
    // The stem ring starts at 0.05 and the job writes it through request.ring.
    live.rings.stem->store (0.05f);
    request.ring = live.rings.stem;
    auto* jobHost = &host;

    // The status callback posts each message as a stage on the message thread. It captures the job
    // context by reference, which stays valid for the worker call.
    startJob (live.busy.stemBusy, [this, jobHost, request, slot] (JobRunner::Context& job) -> JobRunner::Completion
    {
        auto withStatus = request;
        withStatus.status = [this, &job] (const juce::String& message)
        {
            job.post ([this, message] { window.showStage (message); });
        };

        PaidJobHold paid (*jobHost, job);
        const auto result = SunoStemJob::run (paid, job.guard(), withStatus);

        if (result.end == StemJob::Outcome::End::quiet)
            return {};

        return [this, slot, result, stem = request.stem, reuse = request.isReuse()]
        {
            sunoStemDone (slot, stem, result, reuse);
        };
    });
}

void StemsFlow::sunoStemDone (int slot, const juce::String& stem, const SunoStemJob::Result& result, bool reuse)
{
    // The ring is cleared and the account refreshed whatever the outcome.
    live.rings.stem->store (-1.0f);

    host.refreshAccount(); // the account's figures after the charge

    // On failure only the upgrading flag is dropped; the text depends on whether a listed stem was
    // reused or a new upgrade was asked for.
    if (result.end != StemJob::Outcome::End::done)
    {
        live.busy.upgrading = false;

        if (! window.showOutOfCreditsIfNeeded (0, result.error))
            window.setError (reuse ? "Separation failed, please retry" : "Upgrade failed, please retry");

        window.updateGenerateLabel();
        window.refreshSelectionVisuals();
        window.updateFlowGating();
        return;
    }

    // A new separation of a source clip replaces that clip's entries in the stem list, which is
    // written to the stems folder and copied back into live state.
    if (result.source.isNotEmpty())
    {
        SunoStemList list { live.stemClips, live.stemNames, live.stemIds };
        list.replaceClip (result.source, result.ids, result.names);
        list.writeCacheFile (stemsFolder());
        live.stemClips = list.clips;
        live.stemNames = list.names;
        live.stemIds = list.ids;
    }

    showSunoStem (slot, stem, result.file);
}

void StemsFlow::showSunoStem (int slot, const juce::String& stem, const juce::File& file)
{
    live.loadedStemFile = file;
    live.loadedStemInstrument = stem;
    live.loadedStemVersion = live.activeVersion = slot;
    // Cached under the upgrade key, so a later pick of the same stem is found by
    // loadSunoInstrument without a job.
    live.stemCacheMap[stemKey (slot, stem, false)] = file.getFullPathName();
    alignment.loadAlignFromCache();

    if (file.existsAsFile())
    {
        live.generatedView.file = file;
        ++live.generatedView.revision;
        window.showGeneratedView();
        live.bottomFile = file.getFullPathName();
        live.genSource = 3;
        live.genSelected = true;

        // Only the shown part's host preview switches to the file.
        if (shown())
            host.selectGenerated (file, false);
        window.updateGenerateLabel();
        window.refreshSelectionVisuals();
    }

    host.markProjectDirty();
    // The stage stays on Upgrading while the loaded stem is aligned.
    window.showStage ("Upgrading...");
    live.loadedFromSuno = true;
    alignment.alignLoadedStemAndSync();
}

//==============================================================================
void StemsFlow::onTranspose()
{
    // Unlike the upgrade button, the shown-stem check here comes before the busy check.
    if (! stemShown())
    {
        window.setStatus ("Pick a version first", false);
        return;
    }

    const auto& busy = live.busy;

    if (busy.generateInFlight || busy.stemBusy || busy.upgrading || busy.aligning)
        return;

    const auto names = allowedStemNames();

    if (names.isEmpty())
    {
        window.setStatus ("No instruments available", false);
        return;
    }

    std::vector<WorkflowView::MenuItem> items;

    // Menu ids are the index plus one, and the loaded instrument is ticked.
    for (int i = 0; i < names.size(); ++i)
        items.push_back ({ i + 1, names[i], names[i] == live.loadedStemInstrument });

    window.showMenu (std::move (items), WorkflowView::MenuAnchor::transposeButton, [this, names] (int chosen)
    {
        if (chosen < 1 || chosen > names.size())
            return;

        const auto slot = live.loadedStemVersion >= 0 ? live.loadedStemVersion : live.activeVersion;

        // No version loaded or active means nothing to switch.
        if (slot < 0)
            return;

        // A Max-quality instrument that has to be bought is asked for like the upgrade button.
        if (live.loadedFromSuno)
            requestSunoInstrument (slot, names[chosen - 1]);
        else
            loadVersionInstrument (slot, names[chosen - 1]);
    });
}
} // namespace ond
