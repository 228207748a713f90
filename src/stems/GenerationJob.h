#pragma once

#include "stems/StemJob.h"

#include <atomic>
#include <memory>

namespace ond
{
/** One generation on the stem server: submits the take (or a vocal removal's result, or a
    stored cover clip), polls it for up to 30 minutes, drives the captcha page, hands over
    each version as soon as its stems are being prepared, and leaves "cover_clip.json" and
    "clip_ids.json" in the part's "out" folder. Blocking, on the job's own worker thread.
*/
class GenerationJob
{
public:
    /** What to generate from. At most one source is used: regenClipId, else devocalJobId
        (with stemUrl), else the recording itself.
    */
    struct Request
    {
        juce::String style, instrument, prompt;
        juce::String stemUrl, devocalJobId, regenClipId;
        juce::File recording;   ///< uploaded without another source; its time goes into "cover_clip.json"
        juce::File outFolder;   ///< the part's "out" folder
    };

    /** Flags the window sets while the job runs. Any thread. */
    struct Controls
    {
        std::atomic<bool> captchaCancelled { false }; ///< Cancel on the captcha overlay
        std::atomic<bool> browserOpened { false };    ///< the captcha page went to the browser
    };

    /** A version whose stems the stem server is preparing. */
    struct Version
    {
        int serverVersion = -1;  ///< the server's number, 0 or 1
        int slot = 0;            ///< 0 for the first version delivered, 1 for the second
        juce::String clipId;     ///< empty when "files" names none
        juce::var clips;         ///< the status answer's "clips"
        bool first = false;
    };

    /** Told about the job's progress; every call comes from the job's thread. */
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void raiseRing (float target) = 0;       ///< the ring should show at least this
        virtual void showCaptcha (const juce::String& pageUrl) = 0;
        virtual void browserFallback() = 0;
        virtual void captchaSolved() = 0;
        virtual void versionReady (const Version& version) = 0;
    };

    struct Result
    {
        StemJob::Outcome::End end = StemJob::Outcome::End::failed;
        juce::String error;
        int httpStatus = 0;     ///< the authorisation's, for the out-of-credit prompt
        int delivered = 0;      ///< versions handed over
    };

    /** Runs the job to its end. Delivering at least one version counts as success even
        when the job then fails. A job the window left (guard cancelled) after submission
        is withdrawn on the account service, so its credits come back; once a version was
        handed over it is kept and paid for, and the job is never withdrawn.
    */
    static Result run (StemJobHost& host, const JobGuard& guard, const Request& request,
                       Controls& controls, Listener& listener);
};
} // namespace ond
