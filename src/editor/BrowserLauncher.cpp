#include "editor/BrowserLauncher.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/close_range.h>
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

BrowserLauncher::Opener currentOpener()
{
    const std::lock_guard<std::mutex> lock (openerLock);
    return customOpener;
}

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
    return openWith ({ "xdg-open" }, url);
}

bool BrowserLauncher::openPreferringChrome (const juce::String& url)
{
    return openWith ({ "google-chrome", "google-chrome-stable", "chromium", "chromium-browser", "xdg-open" }, url);
}

bool BrowserLauncher::openWith (std::initializer_list<const char*> programs, const juce::String& url)
{
    if (! isWebAddress (url))
        return false;

    if (const auto opener = currentOpener())
        return opener (url);

    for (const auto* program : programs)
        if (start (program, url))
            return true;

    return false;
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

bool BrowserLauncher::start (const char* program, const juce::String& url)
{
    // Everything the child needs is prepared before fork(): only async-signal-safe calls
    // may follow it in a multi-threaded host.
    std::string name (program), address (url.toStdString());
    char* const argv[] = { name.data(), address.data(), nullptr };
    const auto highestDescriptor = sysconf (_SC_OPEN_MAX);

    // The grandchild reports a failed exec through this pipe; a successful exec closes
    // it (close-on-exec), so an empty read means the program is running.
    int report[2];
    if (pipe2 (report, O_CLOEXEC) != 0)
        return false;

    // A double fork: the intermediate child exits at once and is reaped here, the
    // grandchild (the browser, or xdg-open, which may wait for it) belongs to init, so no
    // zombie is left in the host and nothing waits for the browser.
    const auto child = fork();

    if (child < 0)
    {
        ::close (report[0]);
        ::close (report[1]);
        return false;
    }

    if (child == 0)
    {
        setsid();

        const auto grandchild = fork();

        if (grandchild == 0)
        {
            closeOnExecAboveStderr (highestDescriptor);
            execvp (argv[0], argv);
            const int error = errno;
            [[maybe_unused]] const auto written = ::write (report[1], &error, sizeof (error));
            _exit (127);
        }

        _exit (grandchild < 0 ? 1 : 0);
    }

    ::close (report[1]);

    int status = 0;
    bool reaped = true;
    while (waitpid (child, &status, 0) < 0)
        if (errno != EINTR)
        {
            reaped = false; // the host reaps children itself (SIGCHLD ignored)
            break;
        }

    int execError = 0;
    ssize_t got = 0;
    do
        got = ::read (report[0], &execError, sizeof (execError));
    while (got < 0 && errno == EINTR);

    ::close (report[0]);

    const auto forked = ! reaped || (WIFEXITED (status) && WEXITSTATUS (status) == 0);
    return forked && got == 0;
}
} // namespace ond
