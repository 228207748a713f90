/*
 * Tracks idle versus waiting: entering needs_captcha shows the page and starts the clock, and
 * leaving it reports solved. While waiting, fallback fires once, after more than 8000 ms without a
 * rendered report or the browser mark.
 */
#include "CaptchaWatch.h"

namespace ond
{
CaptchaWatch::Action CaptchaWatch::next (const juce::var& status, juce::int64 nowMs)
{
    const auto needsCaptcha = status.getProperty ("state", "").toString() == "needs_captcha";

    if (! needsCaptcha)
    {
        if (! waiting)
            return Action::none;

        waiting = false;
        browserOpened = false;
        return Action::solved;
    }

    if (! waiting)
    {
        waiting = true;
        shownAtMs = nowMs;
        browserOpened = false;
        return Action::show;
    }

    if (browserOpened || (bool) status.getProperty ("captcha_rendered", false)
        || nowMs - shownAtMs <= fallbackAfterMs)
        return Action::none;

    browserOpened = true;
    return Action::fallback;
}
} // namespace ond
