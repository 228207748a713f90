#include "editor/BrowserLauncher.h"

#include <cerrno>
#include <mutex>
#include <string>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ond
{
namespace
{
std::mutex openerLock;
BrowserLauncher::Opener customOpener;

/** Marks every descriptor above stderr close-on-exec, so that the started program inherits
    none of the host's files and sockets (the sign-in listener among them). Only
    async-signal-safe calls: it runs between fork() and exec(). */
void closeOnExecAboveStderr (long highestDescriptor)
{
    if (close_range (3, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;

    for (long fd = 3; fd < highestDescriptor; ++fd)
        fcntl ((int) fd, F_SETFD, FD_CLOEXEC);
}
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
    const auto highestDescriptor = sysconf (_SC_OPEN_MAX);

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
            closeOnExecAboveStderr (highestDescriptor);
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
