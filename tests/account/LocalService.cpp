/*
 * Runs the service binary as a forked child on two loopback ports chosen once in the constructor,
 * with a temporary data folder that the destructor removes. start builds the command line, forks,
 * sends the child's stdout to the log and polls both ports until they accept. stop sends SIGTERM
 * and reaps the child, so start and stop can alternate on the same ports and data.
 */
#include "LocalService.h"

#include <csignal>
#include <sys/wait.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace ondtest
{
namespace
{
int freePort()
{
    juce::StreamingSocket socket;
    socket.createListener (0, "127.0.0.1");
    // The socket closes at scope exit, which frees the port again; another process could still
    // take it before the service binds it.
    return socket.getBoundPort();
}

bool accepts (int port)
{
    juce::StreamingSocket socket;
    // Each connection attempt waits at most 200 ms.
    return socket.connect ("127.0.0.1", port, 200);
}
} // namespace

LocalService::LocalService (std::vector<std::string> extraArguments) : extra (std::move (extraArguments))
{
    data.createDirectory();
    port = freePort();

    // The two ports are chosen separately and could come out equal, so the choice repeats until
    // they differ.
    do
        stemPort = freePort();
    while (stemPort == port);
}

LocalService::~LocalService()
{
    stop();
    data.deleteRecursively();
}

bool LocalService::start()
{
    std::vector<std::string> args { ONDALURE_SERVICE_BINARY,
                                          "--port", std::to_string (port),
                                          "--stem-port", std::to_string (stemPort),
                                          "--data", data.getFullPathName().toStdString(),
                                          "--job-step-ms", "20", "--test-switches",
                                          "--demo-account", std::string (demoEmail) + ":" + demoPassword };
    // Extra arguments come after the standard ones.
    args.insert (args.end(), extra.begin(), extra.end());
    // execv needs a null-terminated array of char pointers; these point into args, which stays
    // alive through the exec in the child.
    std::vector<char*> argv;

    for (const auto& a : args)
        argv.push_back (const_cast<char*> (a.c_str()));

    argv.push_back (nullptr);
    const auto logPath = log().getFullPathName().toStdString();

    pid = ::fork();

    if (pid == 0)
    {
        // A test that dies (an X error ends the process at once) takes its service with it.
        ::prctl (PR_SET_PDEATHSIG, SIGTERM);

        // Exit code 126 marks a log that could not be opened and 127 a failed exec, so the two
        // cases can be told apart.
        if (std::freopen (logPath.c_str(), "a", stdout) == nullptr)
            ::_exit (126);

        ::execv (argv[0], argv.data());
        ::_exit (127);
    }

    // Up to 300 rounds of a 20 ms sleep plus connect attempts of up to 200 ms each: at least 6 s
    // before giving up.
    for (int i = 0; i < 300; ++i)
    {
        if (accepts (port) && accepts (stemPort))
            return true;

        juce::Thread::sleep (20);
    }

    return false;
}

void LocalService::stop()
{
    // A pid of zero or less means never started or already stopped, so a second stop, or the
    // destructor after stop, does nothing.
    if (pid <= 0)
        return;

    ::kill (pid, SIGTERM);
    int status = 0;
    ::waitpid (pid, &status, 0);
    // Resetting pid lets a later start run and a later stop skip the kill.
    pid = -1;
}
} // namespace ondtest
