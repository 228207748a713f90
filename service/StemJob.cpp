/*
 * Keeps one job's mutable state behind a single mutex. The worker sets the state, progress, fields
 * and files, while request threads read the status answer and files, and the captcha handshake
 * couples a waiting worker with the request that solves it. A cancel is final: afterwards
 * setState, fail and addFile change nothing, and the file list stays empty.
 */
#include "StemJob.h"

namespace ond::service
{
StemJob::StemJob (std::string jobId, std::string jobKind, juce::File jobFolder, int64_t paidUnder, bool endsItsTicket)
    : id (std::move (jobId)), kind (std::move (jobKind)), folder (std::move (jobFolder)), ticketId (paidUnder),
      endsTicket (endsItsTicket), fields (new juce::DynamicObject())
{
}

void StemJob::setState (const std::string& state)
{
    std::lock_guard<std::mutex> lock (mutex);
    if (! cancelled)
        currentState = state;
}

std::string StemJob::state() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return currentState;
}

void StemJob::setProgress (double value)
{
    std::lock_guard<std::mutex> lock (mutex);
    // Clamps between the current value and 1.0: at 0.4, a new 0.2 leaves 0.4 and a new 1.3 gives
    // 1.0.
    progress = juce::jlimit (progress, 1.0, value);
}

void StemJob::fail (const std::string& error)
{
    std::lock_guard<std::mutex> lock (mutex);
    if (cancelled)
        return;
    currentState = "error";
    fields.getDynamicObject()->setProperty ("error", juce::String (error));
}

void StemJob::cancel()
{
    std::lock_guard<std::mutex> lock (mutex);
    cancelled = true;
    currentState = "error";
    fields.getDynamicObject()->setProperty ("error", "cancelled");
    // Clearing under the same lock that addFile takes means no file can be offered once the cancel
    // has run.
    files.clear();
}

void StemJob::setField (const char* name, const juce::var& value)
{
    std::lock_guard<std::mutex> lock (mutex);
    fields.getDynamicObject()->setProperty (name, value);
}

std::string StemJob::statusJson() const
{
    std::lock_guard<std::mutex> lock (mutex);
    // The fixed keys are set on a copy after the stored fields, so a stored field named "state" or
    // "progress" never shows in the answer.
    auto body = fields.getDynamicObject()->clone();
    body->setProperty ("ok", true);
    body->setProperty ("job_id", juce::String (id));
    body->setProperty ("state", juce::String (currentState));
    body->setProperty ("progress", progress);
    return juce::JSON::toString (juce::var (body.get()), true).toStdString();
}

void StemJob::addFile (const std::string& name, const juce::File& file)
{
    std::lock_guard<std::mutex> lock (mutex);
    if (! cancelled)
        files[name] = file;
}

bool StemJob::findFile (const std::string& name, juce::File& file) const
{
    std::lock_guard<std::mutex> lock (mutex);
    const auto it = files.find (name);
    if (it == files.end())
        return false;
    file = it->second;
    return true;
}

bool StemJob::waitForCaptcha (const std::function<bool()>& giveUp)
{
    std::unique_lock<std::mutex> lock (mutex);
    if (cancelled)
        return false;

    const auto previousState = currentState;
    currentState = "needs_captcha";
    captchaPending = true;
    fields.getDynamicObject()->setProperty ("captcha_rendered", false);

    while (captchaPending)
    {
        // Waits in slices of 100 ms so that giveUp is polled even when no solve arrives; a
        // spurious wake-up simply loops again.
        captchaChanged.wait_for (lock, std::chrono::milliseconds (100));
        // On giving up, the function returns at once without restoring the earlier state.
        if (captchaPending && giveUp())
            return false;
    }

    // A cancel during the wait does not end it; once the captcha is solved, the cancel only keeps
    // the state at "error".
    if (! cancelled)
        currentState = previousState;
    return true;
}

void StemJob::markCaptchaRendered()
{
    std::lock_guard<std::mutex> lock (mutex);
    if (captchaPending)
        fields.getDynamicObject()->setProperty ("captcha_rendered", true);
}

bool StemJob::solveCaptcha()
{
    {
        std::lock_guard<std::mutex> lock (mutex);
        if (! captchaPending)
            return false;
        captchaPending = false;
    }
    // Notified after the lock is released, so the woken worker can take the lock at once.
    captchaChanged.notify_all();
    return true;
}
} // namespace ond::service
