#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

namespace ond::service
{
/** One job of the stem server: its status answer, its downloadable files and, for a
    generation, its captcha. The worker thread writes it; request threads read it. Every
    member function is safe on any thread. */
class StemJob
{
public:
    StemJob (std::string jobId, std::string jobKind, juce::File jobFolder, int64_t paidUnder, bool endsItsTicket);

    const std::string id;
    const std::string kind;    ///< the job kind of its token ("separate" for a version's separation)
    const juce::File folder;   ///< where the job writes its files

    /** The job token its work is paid under (for a version's separation, its generation's); 0 for none. */
    const int64_t ticketId;

    /** Whether the job's own end settles or returns the credits of `ticketId`; a version's
        separation leaves that to its generation. */
    const bool endsTicket;

    void setState (const std::string& state);
    std::string state() const;

    /** Progress only rises. */
    void setProgress (double progress);

    /** Ends the job with state "error"; a cancelled job keeps its state. */
    void fail (const std::string& error);

    /** Ends the job with state "error" ("cancelled"): its work stops and it delivers nothing. */
    void cancel();

    bool isCancelled() const { return cancelled.load(); }

    /** Sets a field of the status answer. `value` must not be changed afterwards. */
    void setField (const char* name, const juce::var& value);

    /** The status answer as one line of JSON. */
    std::string statusJson() const;

    /** Makes `file` downloadable as `name`. */
    void addFile (const std::string& name, const juce::File& file);

    /** The file downloadable as `name`, if any; nothing once the job is cancelled. */
    bool findFile (const std::string& name, juce::File& file) const;

    /** Puts the job into "needs_captcha" and blocks until it is solved or `giveUp()` holds. */
    bool waitForCaptcha (const std::function<bool()>& giveUp);

    /** The captcha page reported that it loaded. */
    void markCaptchaRendered();

    /** Solves the captcha; false when the job is not waiting for one. */
    bool solveCaptcha();

    /** Downloads of this job stop halfway (a test switch). */
    std::atomic<bool> shortDownloads { false };

private:
    std::atomic<bool> cancelled { false };

    mutable std::mutex mutex;
    std::condition_variable captchaChanged;
    juce::var fields;
    std::map<std::string, juce::File> files;
    std::string currentState = "queued";
    double progress = 0.0;
    bool captchaPending = false;
};
} // namespace ond::service
