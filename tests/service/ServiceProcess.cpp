/*
 * Starts the service binary as a child process for a test and stops it again. The constructor
 * makes a temporary data folder and calls launch up to three times. Launch picks two distinct free
 * loopback ports, builds the command line, and forks and execs the binary with stdout sent to
 * service.log. It then polls until both ports accept connections or the child dies. The destructor
 * sends SIGTERM, reaps the child and deletes the folder.
 */
#include "ServiceProcess.h"

#include <csignal>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <vector>

namespace ondtest
{
namespace
{
// A connection within 200 ms counts as listening.
bool accepts (int port)
{
    juce::StreamingSocket socket;
    return socket.connect ("127.0.0.1", port, 200);
}
} // namespace

// Binding to port 0 makes the kernel pick a free loopback port, which getsockname reports. The
// socket is then closed, so the port is free but not held. Returns 0 when bind or getsockname
// fails.
int ServiceProcess::findFreePort()
{
    const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    address.sin_port = 0;

    socklen_t length = sizeof (address);
    int port = 0;
    if (::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0
        && ::getsockname (fd, reinterpret_cast<sockaddr*> (&address), &length) == 0)
        port = ntohs (address.sin_port);

    ::close (fd);
    return port;
}

ServiceProcess::ServiceProcess (const std::string& email, const std::string& password,
                                const juce::StringArray& extraArguments, bool testSwitches)
{
    data = juce::File::createTempFile ("ondalure-service");
    data.createDirectory();

    // Another process may take a free port before the service binds it: then try new ports.
    for (int attempt = 0; attempt < 3 && ! ready; ++attempt)
        ready = launch (email, password, extraArguments, testSwitches);
}

bool ServiceProcess::launch (const std::string& email, const std::string& password,
                             const juce::StringArray& extraArguments, bool testSwitches)
{
    accountPort = findFreePort();
    // Repeats until the two ports differ, since each probe releases its port and the same one can
    // come back.
    do
        stemServerPort = findFreePort();
    while (stemServerPort == accountPort);

    juce::StringArray args { ONDALURE_SERVICE_BINARY, "--port", juce::String (accountPort), "--stem-port",
                             juce::String (stemServerPort), "--data", data.getFullPathName(), "--job-step-ms", "20" };
    if (! email.empty())
        args.addArray ({ "--demo-account", juce::String (email + ":" + password) });
    if (testSwitches)
        args.add ("--test-switches");
    args.addArray (extraArguments);

    // execv takes mutable null-terminated char arrays; `storage` keeps the strings alive while
    // `argv` points into them, ending with nullptr.
    std::vector<std::string> storage;
    for (auto& a : args)
        storage.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    pid = ::fork();
    if (pid == 0)
    {
        // A test that dies (an X error ends the process at once) takes its service with it.
        ::prctl (PR_SET_PDEATHSIG, SIGTERM);

        // Keep the test's output clean: the service's banner goes to a log in its data folder.
        const auto log = data.getChildFile ("service.log").getFullPathName().toStdString();
        // Only stdout is redirected, and a failed freopen leaves it as it was.
        if (auto* f = std::freopen (log.c_str(), "w", stdout)) { (void) f; }
        ::execv (argv[0], argv.data());
        ::_exit (127);
    }

    // Polls up to 200 times at 50 ms, about 10 s, and gives up early once the child has exited.
    for (int i = 0; i < 200 && pid > 0 && isAlive(); ++i)
    {
        if (accepts (accountPort) && accepts (stemServerPort))
            return true;
        juce::Thread::sleep (50);
    }

    // A child that never opened both ports is stopped and reaped, so the next attempt starts with
    // no process left over.
    if (pid > 0)
    {
        ::kill (pid, SIGTERM);
        int status = 0;
        ::waitpid (pid, &status, 0);
        pid = -1;
    }

    return false;
}

ServiceProcess::~ServiceProcess()
{
    if (pid > 0)
    {
        ::kill (pid, SIGTERM);
        int status = 0;
        ::waitpid (pid, &status, 0);
    }

    data.deleteRecursively();
}

bool ServiceProcess::isAlive() const
{
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child still runs; once it has exited this call
    // reaps it and returns its pid.
    return pid > 0 && ::waitpid (pid, &status, WNOHANG) == 0;
}
} // namespace ondtest
