#pragma once

#include "stems/JobGuard.h"
#include "stems/StemJob.h"
#include "stems/StemJobHost.h"
#include "stems/StemServer.h"

#include <atomic>
#include <memory>
#include <vector>

namespace ond
{
/** Waits for the stem server's separation of a delivered version (the job the generation
    started) and downloads the stems of the instruments the account may use into the
    part's stems folder. Runs on the job's own worker thread.
*/
class SeparationJob
{
public:
    /** One instrument the account may use. */
    struct InstrPlan
    {
        juce::String name;            ///< its stem name, e.g. "Keyboards"
        juce::StringArray candidates; ///< the delivered names that serve it, best first

        /** The plan of an instrument of the window's list ("Piano" -> "Keyboards", ...). */
        static InstrPlan forInstrument (const juce::String& instrument);
    };

    struct Request
    {
        int slot = 0;
        juce::String stemJobId;        ///< the version's "stem_job_id" (raw server text)
        juce::String target;           ///< the stem name the user wants
        juce::File stemsFolder;        ///< the part's stems folder
        std::vector<InstrPlan> plans;
        double prepSeconds = 120.0;    ///< the learned separation time, drives the ring
        std::shared_ptr<std::atomic<float>> ring; ///< raised while waiting; null for a background version
        juce::int64 maxStemBytes = kMaxDownloadBytes;
        int pollLimit = 900;
    };

    struct Result
    {
        StemJob::Outcome::End end = StemJob::Outcome::End::failed;
        juce::String error;
        int httpStatus = 0;             ///< the authorisation's, for the out-of-credit prompt
        juce::StringArray names;        ///< plan names with a downloaded file, in plan order
        juce::Array<juce::File> files;  ///< parallel to names
        juce::File chosen;              ///< the target's file
        double elapsedSeconds = 0.0;    ///< how long the separation took, when it succeeded
    };

    /** Authorises ("vocal_probe", for the endpoint only), probes the server, polls the
        separation every 1.5 s (up to the request's poll limit), then downloads each plan's best delivered
        stem once. Blocking; worker threads only.
    */
    static Result run (StemJobHost& host, const JobGuard& guard, const Request& request);

    /** The file a delivered stem is stored in: "srv_v" + slot + "_" + job id + "_" + name,
        made one plain file name inside `stemsFolder`.
    */
    static juce::File stemFile (const juce::File& stemsFolder, int slot, const juce::String& jobId, const juce::String& name);
};
} // namespace ond
