#pragma once

#include "stems/JobGuard.h"
#include "stems/StemJob.h"
#include "stems/StemJobHost.h"
#include "stems/StemServer.h"

#include <atomic>
#include <functional>
#include <memory>

namespace ond
{
/** A Max-quality stem from the generation service, through the stem server's "/stem":
    either a new Suno stem job of a clip ("stem_suno", charged) or the reuse of a stem the
    service already separated ("stem_reuse"). Runs on the job's own worker thread.
*/
class SunoStemJob
{
public:
    struct Request
    {
        juce::String stem;             ///< the wanted stem name, e.g. "Bass"
        juce::String sourceClip;       ///< a new job: the version's clip id
        juce::StringArray candidates;  ///< a new job: wantCandidates (stem)
        juce::String reuseStemId;      ///< a reuse job: the stem id (then no clip is sent)
        juce::File stemsFolder;        ///< the part's stems folder
        std::shared_ptr<std::atomic<float>> ring;   ///< follows the job's progress
        std::function<void (const juce::String&)> status; ///< progress texts, called on the worker
        juce::int64 maxStemBytes = kMaxDownloadBytes;
        int pollIntervalMs = 2000;

        bool isReuse() const { return reuseStemId.isNotEmpty(); }
    };

    struct Result
    {
        StemJob::Outcome::End end = StemJob::Outcome::End::failed;
        juce::String error;
        juce::File file;               ///< the downloaded stem
        juce::String source;           ///< a new job: the clip the reported stems belong to
        juce::StringArray ids, names;  ///< a new job: the stems the service reported for it
    };

    /** Authorises, submits, polls (900 rounds, or 300 for a reuse) and downloads the first
        reported file. Blocking; worker threads only.
    */
    static Result run (StemJobHost& host, const JobGuard& guard, const Request& request);

    /** "suno_" + clip or "reuse_" + stem id (ASCII letters and digits only) + "_" + the
        reported name, made one plain file name inside `stemsFolder`.
    */
    static juce::File stemFile (const juce::File& stemsFolder, const Request& request, const juce::String& name);
};
} // namespace ond
