/*
 * Follows the stem server's separation of a job the generation already started, using StemJob with
 * a polling-only plan. While it waits, it raises the caller's progress ring from 0.75 toward 0.92.
 * When the job is done, each instrument plan gets its best matching delivered stem, downloaded
 * into the stems folder. Downloads are shared by delivered name, so plans served by the same stem
 * share one file. A cancelled guard turns the result quiet, and a target without a file turns it
 * failed.
 */
#include "SeparationJob.h"

#include "stems/SafeFileName.h"
#include "stems/StemNames.h"

#include <map>

namespace ond
{
namespace
{
// Files of this size or less count as failed downloads.
constexpr juce::int64 kUsableBytes = 1000;

StemJobPlan separationPlan (int pollLimit)
{
    StemJobPlan plan;
    plan.kind = "vocal_probe";
    plan.probeHealth = true;
    plan.pollIntervalMs = 1500;
    // There is no submit path, so the plan only polls the id handed to run. It asks at once and
    // sleeps 1.5 s after each answer that is not final.
    plan.pollLimit = pollLimit;
    plan.requestBeforeSleep = true;
    plan.failureText = "Separation failed on server";
    return plan;
}

/** Raises `ring` to `value` unless it is already higher. */
void raiseRing (const std::shared_ptr<std::atomic<float>>& ring, float value)
{
    // A background version has no ring, so there is nothing to raise.
    if (ring == nullptr)
        return;

    auto current = ring->load();

    // On failure, compare_exchange_weak reloads `current`. The loop ends once the stored value is
    // at least `value` or this store wins, so this function never lowers the ring, even against
    // other threads.
    while (current < value && ! ring->compare_exchange_weak (current, value))
    {
    }
}

bool usable (const juce::File& file)
{
    return file.existsAsFile() && file.getSize() > kUsableBytes;
}
} // namespace

SeparationJob::InstrPlan SeparationJob::InstrPlan::forInstrument (const juce::String& instrument)
{
    return { instrumentToStem (instrument), separationCandidates (instrument) };
}

juce::File SeparationJob::stemFile (const juce::File& stemsFolder, int slot, const juce::String& jobId, const juce::String& name)
{
    return safeChildFile (stemsFolder, "srv_v" + juce::String (slot) + "_" + jobId + "_" + name);
}

SeparationJob::Result SeparationJob::run (StemJobHost& host, const JobGuard& guard, const Request& request)
{
    Result result;
    auto& clock = host.jobClock();
    // The prep time is at least 8 s, so the fraction never divides by a tiny value. For example,
    // 60 s waited of 120 s gives 0.75 + 0.17 × 0.5 = 0.835, and the ring stays at 0.92 from 120 s
    // on.
    const auto prepSeconds = juce::jmax (8.0, request.prepSeconds);
    const auto t0 = clock.nowMs();

    const auto onStatus = [&] (const juce::var&)
    {
        const auto waited = (double) (clock.nowMs() - t0) / 1000.0;
        raiseRing (request.ring, 0.75f + 0.17f * (float) juce::jlimit (0.0, 1.0, waited / prepSeconds));
        // Returning false never stops polling, so only a final state or the poll limit ends it.
        return false;
    };

    const auto outcome = StemJob::run (host, guard, separationPlan (request.pollLimit), nullptr, onStatus, request.stemJobId);
    result.end = outcome.end;
    result.httpStatus = outcome.httpStatus;

    if (outcome.end != StemJob::Outcome::End::done)
    {
        // Before polling the outcome carries the authorisation's or the probe's text.
        const auto polled = outcome.jobId.isNotEmpty();
        result.error = ! polled ? outcome.error : outcome.timedOut ? "Separation timed out" : "Separation failed on server";
        return result;
    }

    result.elapsedSeconds = (double) (clock.nowMs() - t0) / 1000.0;
    // The wait is over, so the ring jumps to 0.95 before the downloads.
    raiseRing (request.ring, 0.95f);
    request.stemsFolder.createDirectory();

    juce::StringArray ready;

    // If "stems_ready" is missing or not an array, nothing is ready. Every plan is then skipped,
    // and the result ends as "<target> not available".
    if (const auto* list = outcome.status.getProperty ("stems_ready", {}).getArray())
        for (const auto& name : *list)
            ready.add (name.toString());

    std::map<juce::String, juce::File> fetched;

    for (const auto& plan : request.plans)
    {
        const auto delivered = matchStemName (plan.candidates, ready);

        // Once the guard is cancelled, the remaining plans skip their downloads, and the check
        // after the loop turns the result quiet.
        if (delivered.isEmpty() || ! guard.active())
            continue;

        // A name is fetched once per job; a failed fetch is not tried again for another plan.
        if (fetched.count (delivered) == 0)
        {
            const auto target = stemFile (request.stemsFolder, request.slot, request.stemJobId, delivered);
            juce::File file;

            if (liesInside (target, request.stemsFolder))
                file = downloadStemAutoExt (guard, host, StemJob::downloadUrl (outcome.auth.endpoint, request.stemJobId, delivered),
                                            StemJob::downloadOptions(), target, request.maxStemBytes);

            // The returned file is checked again because the download may come back under another
            // extension or as its ".part" file. A file of 1000 bytes or less is stored as empty.
            fetched[delivered] = usable (file) && liesInside (file, request.stemsFolder) ? file : juce::File();
        }

        const auto file = fetched[delivered];

        if (file == juce::File())
            continue;

        result.names.add (plan.name);
        result.files.add (file);

        if (plan.name == request.target)
            result.chosen = file;
    }

    if (! guard.active())
    {
        result.end = StemJob::Outcome::End::quiet;
        return result;
    }

    // The separation succeeded, but no plan named like the target got a file.
    if (result.chosen == juce::File())
    {
        result.end = StemJob::Outcome::End::failed;
        result.error = request.target + " not available";
    }

    return result;
}
} // namespace ond
