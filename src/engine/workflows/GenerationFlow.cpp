/*
 * Runs the generate pipeline for the shown part as a chain of jobs. generateClicked checks the
 * recording, sign-in, take length and instrument, and startGenerate fixes the Inputs. The run then
 * either regenerates from a reusable cover clip or runs the vocal probe, whose verdict stops the
 * run, routes it through vocal removal, or goes straight to runGenerate. Each stage starts the
 * next from its completion on the message thread, and every job carries currentTag, so a switched
 * or replaced part drops the later stages. JobEvents carries the generation job's callbacks: ring
 * progress is written from the worker, while captcha and version events are posted back. The
 * shared controls object is how cancelCaptcha and captchaOpenedInBrowser reach the running job.
 */
#include "engine/workflows/GenerationFlow.h"

#include "plugin/PaidJobHold.h"
#include "engine/EngineHost.h"
#include "playback/StemPlayer.h"
#include "stems/GenerationFiles.h"
#include "stems/StemNames.h"
#include "stems/VocalJobs.h"

namespace ond
{
namespace
{
using End = StemJob::Outcome::End;

// Takes shorter than this many seconds are refused before any job starts.
constexpr double kShortestTakeSeconds = 20.0;
// A recording file must be larger than this many bytes to count as recorded, so a near-empty file
// is refused.
constexpr juce::int64 kSmallestRecordingBytes = 2048;

const char* const kVocalsOnlyText = "Ondalure can't generate instrument tracks from a vocals-only recording. "
                                    "Please use a reference take that contains instruments.";

/** Stores `target` unless the ring already shows more. Any thread. */
void raise (std::atomic<float>& ring, float target)
{
    // Compare-exchange loop: a failed exchange reloads `shown`, so the loop ends once the stored
    // value is at least `target` or the store succeeds. For example, ring 0.4 with target 0.3
    // stays 0.4, while target 0.6 stores 0.6; through this path the ring never moves back.
    auto shown = ring.load();
    while (shown < target && ! ring.compare_exchange_weak (shown, target)) {}
}

bool usableRecording (const juce::File& f)
{
    return f.existsAsFile() && f.getSize() > kSmallestRecordingBytes;
}
} // namespace

/** A generation job's reports: the ring straight from the worker, the rest posted to the
    message thread as steps of the job (dropped once the window closed or the part moved on).
*/
class GenerationFlow::JobEvents final : public GenerationJob::Listener
{
public:
    // The events object lives on the job's stack in runGenerate, so the context and flow
    // references it keeps outlast it.
    JobEvents (GenerationFlow& f, JobRunner::Context& c) : flow (f), context (c), ring (f.live.rings.generate) {}

    void raiseRing (float target) override
    {
        // Progress is written only while the job is still active, so a dropped job can't move the
        // ring of a newer run.
        if (context.active())
            raise (*ring, target);
    }

    void showCaptcha (const juce::String& url) override { post ([url] (GenerationFlow& f) { f.showCaptcha (url); }); }

    void browserFallback() override
    {
        // The overlay reports a browser that opened the page (captchaOpenedInBrowser).
        post ([] (GenerationFlow& f) { f.window.captchaFallbackToBrowser(); });
    }

    void captchaSolved() override
    {
        post ([] (GenerationFlow& f)
        {
            f.hideCaptcha();
            f.window.showStage ("Generating");
        });
    }

    void versionReady (const GenerationJob::Version& v) override
    {
        // A version the window took is kept: the generation is no longer withdrawn.
        post ([v, job = context] (GenerationFlow& f) mutable
        {
            f.versionReady (v);
            job.holdPaidJob ({});
        });
    }

private:
    // Binds the flow into each step, so the callbacks above only say what to do with it.
    void post (std::function<void (GenerationFlow&)> step)
    {
        context.post ([&f = flow, step = std::move (step)] { step (f); });
    }

    GenerationFlow& flow;
    JobRunner::Context& context;
    RingTargets::Target ring;
};

GenerationFlow::GenerationFlow (const WorkflowContext& c, VersionStems& s) : Workflow (c), stems (s) {}

//==============================================================================
void GenerationFlow::generateClicked()
{
    // A recording in progress is stopped first, so the checks below look at the finished take.
    host.stopTake();

    // A second click while generation runs is ignored without a message.
    if (live.busy.generateInFlight)
        return;

    if (live.busy.stemBusy)
        return window.setStatus ("Stem in progress - wait", false);

    if (! host.signedIn())
        return window.setStatus ("Sign in first", false);

    if (! usableRecording (host.takeFile()))
    {
        window.setStatus ("Record something first", false);
        return window.flashRecordButton();
    }

    if (host.takeSeconds() < kShortestTakeSeconds)
    {
        window.setStatus ("Recording must be at least 20 seconds", false);
        return window.flashRecordButton();
    }

    if (live.instrument().isEmpty())
    {
        window.setStatus ("Pick an instrument first", false);
        return window.pulseInstruments();
    }

    // With no earlier result there is nothing to replace, so no confirmation is asked.
    if (live.generatedVersions.isEmpty())
        return startGenerate();

    window.confirm ("This will replace your current result. Continue?", [this] { startGenerate(); }, "Continue");
}

GenerationFlow::Inputs GenerationFlow::currentInputs() const
{
    // Folders are per part; for example, part 2 uses p2/out for results and
    // p2/aligned/probe_p2.wav for the vocal probe.
    const auto folder = host.instanceDir().getChildFile ("p" + juce::String (part()));
    return { live.style, live.instrument(), live.prompt, takeFile(),
             folder.getChildFile ("out"), folder.getChildFile ("aligned").getChildFile ("probe_p" + juce::String (part()) + ".wav") };
}

void GenerationFlow::startGenerate()
{
    // The result about to be replaced: jobs still working for it no longer land.
    jobs.runner.resultReplaced (part());

    const auto inputs = currentInputs();
    live.busy.generating = true;
    live.generateStartMs = (juce::int64) juce::Time::getMillisecondCounter();
    // The ring starts just above zero so progress shows at once; the cover-clip path keeps 0.03,
    // while the probe path lowers it to 0.02.
    live.rings.generate->store (0.03f);
    window.showStage ("Playing...");
    window.updateFlowGating();

    // A non-empty cover clip for this out folder and recording skips the vocal probe and removal;
    // runGenerate then regenerates from that clip.
    const auto cover = GenerationFiles::reusableCoverClip (inputs.outFolder, inputs.recording);

    if (cover.isNotEmpty())
        return runGenerate (inputs, {}, {}, cover);

    live.rings.generate->store (0.02f);
    runVocalProbe (inputs);
}

void GenerationFlow::runVocalProbe (const Inputs& inputs)
{
    // The worker half runs the vocal check and reads its verdict and message, and the completion
    // half, on the message thread, passes the verdict on or reports the failure. The second
    // callable returns the flow to idle when the job is dropped.
    jobs.start (currentTag(),
                [this, inputs, ring = live.rings.generate] (JobRunner::Context& job) -> JobRunner::Completion
                {
                    job.post ([this] { window.showStage ("Checking vocals..."); });

                    PaidJobHold paid (host, job);
                    const auto outcome = VocalJobs::check (paid, job.guard(), inputs.recording, inputs.probe,
                                                           [&job, ring] (float t) { if (job.active()) ring->store (t); });
                    const auto verdict = VocalJobs::verdictOf (outcome);
                    const auto message = outcome.status.getProperty ("message", "").toString();

                    return [this, inputs, outcome, verdict, message]
                    {
                        // Only a done outcome carries a verdict; any other end is reported with
                        // the fallback text when the server gave no error.
                        if (outcome.end == End::done)
                            verdictArrived (inputs, verdict, message);
                        else
                            stageFailed (outcome.httpStatus, outcome.error, "Couldn't start, please retry");
                    };
                },
                [this] { backToIdle(); });
}

void GenerationFlow::verdictArrived (const Inputs& inputs, const juce::String& verdict, const juce::String& message)
{
    // A vocals-only take ends the run: the flow goes idle and shows the server's message, or the
    // built-in text when that is empty.
    if (verdict == "VOCAL_ONLY")
    {
        backToIdle();
        return window.confirm (message.isNotEmpty() ? message : juce::String (kVocalsOnlyText), [] {}, "OK");
    }

    // Voice mixed with instruments is devocaled first; any other verdict generates from the take
    // directly.
    if (verdict == "VOCAL_INSTR")
        return runDevocalThenGenerate (inputs);

    runGenerate (inputs, {}, {}, {});
}

void GenerationFlow::runDevocalThenGenerate (const Inputs& inputs)
{
    jobs.start (currentTag(),
                [this, inputs, ring = live.rings.generate] (JobRunner::Context& job) -> JobRunner::Completion
                {
                    job.post ([this] { window.showStage ("Removing vocals..."); });

                    PaidJobHold paid (host, job);
                    const auto outcome = VocalJobs::remove (paid, job.guard(), inputs.recording,
                                                            [&job, ring] (float t) { if (job.active()) ring->store (t); });

                    return [this, inputs, outcome]
                    {
                        // The removal's endpoint and job id become the stemUrl and devocalJobId of
                        // the generation request.
                        if (outcome.end == End::done)
                            runGenerate (inputs, outcome.auth.endpoint, outcome.jobId, {});
                        else
                            stageFailed (outcome.httpStatus, outcome.error, "Couldn't remove vocals, please retry");
                    };
                },
                [this] { backToIdle(); });
}

void GenerationFlow::runGenerate (const Inputs& inputs, const juce::String& stemUrl, const juce::String& devocalJobId,
                                  const juce::String& regenClipId)
{
    // Each run gets fresh controls, captured by its job, so cancel and browser flags set for one
    // run don't carry into the next; the member points at the latest run's controls.
    controls = std::make_shared<GenerationJob::Controls>();

    GenerationJob::Request request;
    request.style = inputs.style;
    request.instrument = inputs.instrument;
    request.prompt = inputs.prompt;
    request.stemUrl = stemUrl;
    request.devocalJobId = devocalJobId;
    request.regenClipId = regenClipId;
    request.recording = inputs.recording;
    request.outFolder = inputs.outFolder;

    // generateInFlight is cleared both by the completion and by release, the callable run when the
    // job is dropped, so either end resets it.
    live.busy.generateInFlight = true;
    window.showStage ("Generating");
    window.updateFlowGating();

    const auto release = [this]
    {
        live.busy.generateInFlight = false;
        backToIdle();
    };

    jobs.start (currentTag(),
                [this, request, c = controls] (JobRunner::Context& job) -> JobRunner::Completion
                {
                    JobEvents events (*this, job);
                    PaidJobHold paid (host, job);
                    const auto result = GenerationJob::run (paid, job.guard(), request, *c, events);

                    return [this, result]
                    {
                        // Success only refreshes the gating, because the versions were already
                        // applied through JobEvents as they arrived.
                        live.busy.generateInFlight = false;

                        if (result.end == End::done)
                            return window.updateFlowGating();

                        generationFailed (result.httpStatus, result.error);
                    };
                },
                release);
}

//==============================================================================
void GenerationFlow::backToIdle()
{
    live.busy.generating = false;
    // The same -1 that a finished separation stores after its hold, so both paths leave the ring
    // in one resting value.
    live.rings.generate->store (-1.0f);
    window.updateGenerateLabel();
    window.updateFlowGating();
}

void GenerationFlow::stageFailed (int httpStatus, const juce::String& message, const juce::String& fallback)
{
    // Out-of-credit responses get their own panel; anything else shows the server's message, or
    // the stage's fallback when the message is empty.
    backToIdle();

    if (! window.showOutOfCreditsIfNeeded (httpStatus, message))
        window.setError (message.isNotEmpty() ? message : fallback);

    window.updateFlowGating();
}

void GenerationFlow::generationFailed (int httpStatus, const juce::String& message)
{
    // Unlike stageFailed, this also clears any captcha panel and refreshes the account, and an
    // empty message is shown as it is.
    hideCaptcha();
    backToIdle();

    if (! window.showOutOfCreditsIfNeeded (httpStatus, message))
        window.setError (message);

    window.updateFlowGating();

    host.refreshAccount();
}

//==============================================================================
void GenerationFlow::showCaptcha (const juce::String& pageUrl)
{
    window.setStatus ("Verify to continue", true);
    live.captchaPage = pageUrl;
    window.showCaptcha();
}

void GenerationFlow::hideCaptcha()
{
    // Uses the same window call as showCaptcha, with the page emptied first.
    live.captchaPage = {};
    window.showCaptcha();
}

void GenerationFlow::cancelCaptcha()
{
    // Written on the message thread into the controls that the current generation job captured.
    controls->captchaCancelled = true;
    hideCaptcha();
}

void GenerationFlow::captchaOpenedInBrowser()
{
    controls->browserOpened = true;
    window.setStatus ("Verify in your browser to continue", true);
}

//==============================================================================
void GenerationFlow::clearResult()
{
    // Resets both version slots and every cache keyed by them; called before the first version of
    // a new generation is stored.
    hideCaptcha();
    live.generatedVersions.clear();   // an earlier generation's second version is not this one's
    live.genIds.clear();
    live.stemCacheMap.clear();
    live.alignCache.clear();
    live.stemClips.clear();
    live.stemNames.clear();
    live.stemIds.clear();

    // Two slots, matching the two versions that versionReady accepts.
    for (int s = 0; s < 2; ++s)
    {
        live.versionReady[s] = live.busy.versionPreparing[s] = live.versionSeen[s] = false;
        live.serverVersionIndex[s] = -1;
        live.verLeadSilence[s] = 0.0;
        live.verRegionStart[s] = live.verRegionEnd[s] = -1.0;
        live.verFellBack[s] = false;
    }

    live.loadedFromSuno = false;
    host.markProjectDirty();

    host.refreshAccount(); // credits were spent
}

void GenerationFlow::versionReady (const GenerationJob::Version& v)
{
    // Slots other than 0 and 1 are ignored.
    if (v.slot < 0 || v.slot > 1)
        return;

    // The first version of a run wipes the previous result, so the second version lands beside it
    // and not beside an older one.
    if (v.first)
        clearResult();

    live.generationClips = v.clips;
    live.serverVersionIndex[v.slot] = v.serverVersion;

    // The lists grow with empty entries up to the slot so set() below has an index to write; for
    // example, slot 1 arriving on an empty list adds two entries.
    while (live.generatedVersions.size() <= v.slot)
        live.generatedVersions.add ({});
    while (live.genIds.size() <= v.slot)
        live.genIds.add ({});

    // The shown id falls back to "v" plus the server's version number when the clip id is empty
    // (server version 2 gives v2); genIds keeps the raw, possibly empty, id.
    live.generatedVersions.set (v.slot, v.clipId.isNotEmpty() ? v.clipId : "v" + juce::String (v.serverVersion));
    live.genIds.set (v.slot, v.clipId);

    // Only the first version becomes active, and only it is auto-played by the stems flow; a later
    // one is prepared without playing.
    if (v.first)
        live.activeVersion = v.slot;

    stems.playProcessVersion (v.slot, v.first);
}

//==============================================================================
void GenerationFlow::toggleGen (int slot)
{
    // A slot not yet delivered can't be chosen.
    if (slot >= live.generatedVersions.size())
        return window.setStatus ("Play something first", false);

    // Clicking the version already loaded and in sync leaves the sync comparison instead of
    // reloading the stem.
    if (host.previewInSync() && slot == live.loadedStemVersion && ! live.loadedFromSuno)
        return leaveVersionSync();

    stems.loadVersionInstrument (slot, instrumentToStem (live.instrument()));
    window.updateFlowGating();
    host.markProjectDirty();
}

void GenerationFlow::leaveVersionSync()
{
    leaveSync();

    host.choosePreviewSide (0);
    host.notifyStateChanged();
    window.refreshSelectionVisuals();
}
} // namespace ond
