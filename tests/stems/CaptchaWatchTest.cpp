/*
 * Feeds ond::CaptchaWatch a scripted series of status answers and clock times in milliseconds and
 * checks the action it returns for each: show on entering needs_captcha, fallback once after more
 * than 8 s without a rendered page, solved when the state leaves needs_captcha.
 */
#include "stems/CaptchaWatch.h"

#include <gtest/gtest.h>

using Action = ond::CaptchaWatch::Action;

namespace
{
// Builds a status with only the two fields the watch reads.
juce::var answer (const char* state, bool rendered = false)
{
    return juce::JSON::parse (juce::String ("{\"state\": \"") + state + "\", \"captcha_rendered\": " + (rendered ? "true" : "false") + "}");
}
} // namespace

TEST (CaptchaWatch, ShowsWaitsFallsBackOnceAndSolves)
{
    std::atomic<bool> browserOpened { false };
    ond::CaptchaWatch watch (browserOpened);

    struct Step { const char* state; bool rendered; juce::int64 at; Action action; };
    const Step steps[] = {
        { "running", false, 0, Action::none },
        { "needs_captcha", false, 1000, Action::show },
        { "needs_captcha", false, 9000, Action::none },       // exactly 8 s: not yet
        { "needs_captcha", false, 9001, Action::fallback },
        { "needs_captcha", false, 30000, Action::none },      // no second browser window
        { "running", false, 32000, Action::solved },
        { "running", false, 34000, Action::none },
        { "needs_captcha", false, 36000, Action::show },      // a second check later in the job
        { "needs_captcha", true, 50000, Action::none },       // the page rendered: stays embedded
        { "done", false, 52000, Action::solved },
    };

    for (const auto& s : steps)
        EXPECT_EQ (watch.next (answer (s.state, s.rendered), s.at), s.action) << s.state << " at " << s.at;

    EXPECT_FALSE (browserOpened.load()) << "cleared once solved";
}

TEST (CaptchaWatch, OpenInBrowserByTheUserPreventsTheFallback)
{
    std::atomic<bool> browserOpened { false };
    ond::CaptchaWatch watch (browserOpened);

    EXPECT_EQ (watch.next (answer ("needs_captcha"), 0), Action::show);
    browserOpened = true; // the user's "Open in browser"
    // Well past the 8 s limit, yet no fallback while the flag is set.
    EXPECT_EQ (watch.next (answer ("needs_captcha"), 20000), Action::none);
    EXPECT_EQ (watch.next (answer ("running"), 22000), Action::solved);
}
