#include "editor/BrowserLauncher.h"

#include <cerrno>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace ond
{
namespace
{
std::mutex openerLock;
BrowserLauncher::Opener customOpener;
} // namespace

bool BrowserLauncher::open (const juce::String& url)
{
    if (! isWebAddress (url))
        return false;

    Opener opener;
    {
        const std::lock_guard<std::mutex> lock (openerLock);
        opener = customOpener;
    }

    return opener ? opener (url) : openWithXdgOpen (url);
}

void BrowserLauncher::setOpener (Opener opener)
{
    const std::lock_guard<std::mutex> lock (openerLock);
    customOpener = std::move (opener);
}

bool BrowserLauncher::isWebAddress (const juce::String& url)
{
    return url.startsWithIgnoreCase ("http://") || url.startsWithIgnoreCase ("https://");
}

bool BrowserLauncher::openWithXdgOpen (const juce::String& url)
{
    // Everything the child needs is prepared before fork(): only async-signal-safe calls
    // may follow it in a multi-threaded host.
    std::string program ("xdg-open"), address (url.toStdString());
    char* const argv[] = { program.data(), address.data(), nullptr };

    // A double fork: the intermediate child exits at once and is reaped here, the
    // grandchild (xdg-open, which may wait for the browser) belongs to init, so no
    // zombie is left in the host and nothing waits for the browser.
    const auto child = fork();

    if (child < 0)
        return false;

    if (child == 0)
    {
        setsid();

        const auto grandchild = fork();

        if (grandchild == 0)
        {
            execvp (argv[0], argv);
            _exit (127);
        }

        _exit (grandchild < 0 ? 1 : 0);
    }

    int status = 0;
    while (waitpid (child, &status, 0) < 0)
        if (errno != EINTR)
            return true; // the host reaps children itself (SIGCHLD ignored)

    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
} // namespace ond
