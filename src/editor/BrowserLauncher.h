#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace ond
{
/** Opens web pages (sign-in, account, pricing, download) in the user's default browser.

    In production the page goes to `xdg-open`, which picks the desktop's browser or
    honours $BROWSER. The address is passed as one argument of a directly executed
    program, never through a shell, and only http and https addresses are handed over:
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

    /** Replaces how pages are opened; an empty function restores `xdg-open`. Any thread. */
    static void setOpener (Opener opener);

    /** True for an absolute http:// or https:// address. */
    static bool isWebAddress (const juce::String& url);

private:
    static bool openWithXdgOpen (const juce::String& url);
};
} // namespace ond
