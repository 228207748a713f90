/*
 * Runs the account service as a child process on a loopback port pair, with a temporary data
 * folder and a demo account. The constructor blocks until the service answers HTTP, the process
 * exits or 15 s pass, and leaves the outcome in running. The destructor kills the process and
 * deletes the folder; arm posts to the service's admin path.
 */
#include "LocalService.h"

namespace ondtest
{
namespace
{
bool answers (const juce::String& url)
{
    // Any stream counts as an answer, whatever its status; each try gives up connecting after 500
    // ms.
    return juce::URL (url).createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                                  .withConnectionTimeoutMs (500)) != nullptr;
}

/** A free loopback port pair from `first` on (clear of the sign-in listener's 53680-53699). */
int freePortPair (int first)
{
    for (int port = first; port < first + 200; port += 2)
    {
        // Both sockets close when they leave scope, so a pair is only known to be free at the
        // moment of the check.
        juce::StreamingSocket a, b;

        if (a.createListener (port, "127.0.0.1") && b.createListener (port + 1, "127.0.0.1"))
            return port;
    }

    // 0 when none of the 100 pairs from first could be bound.
    return 0;
}
} // namespace

LocalService::LocalService()
    : dataFolder (juce::File::createTempFile ("ondalure-service"))
{
    port = freePortPair (18600);
    // createTempFile only picks a name, so the folder is created here.
    dataFolder.createDirectory();

    running = process.start (juce::StringArray { ONDALURE_SERVICE_EXE, "--port", juce::String (port), "--stem-port",
                                                 juce::String (port + 1), "--data", dataFolder.getFullPathName(),
                                                 "--demo-account", juce::String (demoEmail) + ":" + demoPassword },
                             0);

    const auto end = juce::Time::getMillisecondCounter() + 15000;

    // Polls every 50 ms; running turns false once the process has exited or the 15 s deadline has
    // passed.
    while (running && ! answers (url()))
    {
        running = process.isRunning() && juce::Time::getMillisecondCounter() < end;
        juce::Thread::sleep (50);
    }
}

LocalService::~LocalService()
{
    process.kill();
    process.waitForProcessToFinish (5000);
    dataFolder.deleteRecursively();
}

juce::String LocalService::url() const
{
    return "http://127.0.0.1:" + juce::String (port);
}

bool LocalService::arm (const juce::String& kind, const juce::String& switchName)
{
    const auto body = "{\"kind\": \"" + kind + "\", \"switch\": \"" + switchName + "\", \"count\": 1}";
    int status = 0;
    const auto stream = juce::URL (url() + "/admin/switch")
                            .withPOSTData (body)
                            .createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                                    .withExtraHeaders ("Content-Type: application/json")
                                                    .withConnectionTimeoutMs (2000)
                                                    .withStatusCode (&status));
    // True only when the request connected and the service answered 200.
    return stream != nullptr && status == 200;
}
} // namespace ondtest
