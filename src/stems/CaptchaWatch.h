#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace ond
{
/** Follows a generation's status answers through the stem server's captcha: says when
    to show the page, when to move it to the desktop browser (8 s without the page
    reporting itself rendered), and when the check was passed.

    The browser mark is shared with the window: the user's "Open in browser" sets it
    too, so that no second browser window opens later. The job's thread calls next();
    the mark may be set from any thread.
*/
class CaptchaWatch
{
public:
    enum class Action { none, show, fallback, solved };

    static constexpr juce::int64 fallbackAfterMs = 8000;

    explicit CaptchaWatch (std::atomic<bool>& browserMark) : browserOpened (browserMark) {}

    /** The action for one status answer received at `nowMs` (unanswered polls are not passed). */
    Action next (const juce::var& status, juce::int64 nowMs);

private:
    std::atomic<bool>& browserOpened;
    bool waiting = false;
    juce::int64 shownAtMs = 0;
};
} // namespace ond
