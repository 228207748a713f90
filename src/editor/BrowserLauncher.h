#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace ond
{
/** Opens web pages (sign-in, account, pricing, download) in the user's default browser.

    In production the page goes to `xdg-open`, which picks the desktop's browser or
    honours $BROWSER (the captcha page prefers Chrome or Chromium). The address is passed
    as one argument of a directly executed program, never through a shell, and only http and https addresses are handed over:
    website addresses come from the remote configuration, which the plug-in does not
    control. The program inherits no descriptor of the host beyond stdin, stdout and
    stderr. Tests replace the opener with setOpener().
*/
class BrowserLauncher
{
public:
    using Opener = std::function<bool (const juce::String& url)>;

    /** Opens `url` in the browser; false when it is not an http(s) address or could not
        be handed over. Any thread; the callers use the message thread.
    */
    static bool open (const juce::String& url);

    /** Opens `url` in Google Chrome or Chromium when one is installed (the browsers known
        to run the captcha pages), else as open() does. True only when a browser program
        really started. Goes through the same replaceable opener as open(). Any thread.
    */
    static bool openPreferringChrome (const juce::String& url);

    /** Replaces how pages are opened; an empty function restores the programs. Any thread. */
    static void setOpener (Opener opener);

    /** True for an absolute http:// or https:// address. */
    static bool isWebAddress (const juce::String& url);

private:
    static bool openWith (std::initializer_list<const char*> programs, const juce::String& url);

    /** Starts `program` (searched in PATH) with `url`; true once it is running. */
    static bool start (const char* program, const juce::String& url);
};
} // namespace ond
