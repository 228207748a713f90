#pragma once

#include "stems/StemJob.h"

namespace ond
{
/** The two stem-server jobs that prepare a take for generation: the vocal check, which
    sends a short probe of the take to "/detect_vocals", and the vocal removal, which
    sends the whole take to "/devocal". Both block on the job's worker thread and report
    their progress as a target of the generation ring.
*/
namespace VocalJobs
{
using RingTarget = std::function<void (float)>;

/** Writes the probe of `recording` to `probe` and checks it for vocals. Done: the status
    holds "verdict" and "message". Fails with "Couldn't read the recording" when no probe
    could be made, else with the job's own texts. Ring 0.02 … 0.12.
*/
StemJob::Outcome check (StemJobHost& host, const JobGuard& guard, const juce::File& recording,
                        const juce::File& probe, const RingTarget& ring);

/** The check's verdict, upper-cased ("VOCAL_ONLY", "VOCAL_INSTR" or anything else). */
juce::String verdictOf (const StemJob::Outcome& check);

/** Removes the vocals of `recording` on the stem server. Done: the outcome's endpoint and
    job id name the result for the generation. Ring 0.12 … 0.2.
*/
StemJob::Outcome remove (StemJobHost& host, const JobGuard& guard, const juce::File& recording, const RingTarget& ring);
} // namespace VocalJobs
} // namespace ond
