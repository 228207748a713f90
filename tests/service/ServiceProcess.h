#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <sys/types.h>

namespace ondtest
{
/** Runs the local service (ondalure-service) as a child process on free loopback ports with a
    fresh data folder, for tests that speak HTTP to it. Stopped (SIGTERM) by the destructor.

    The binary's path comes from the ONDALURE_SERVICE_BINARY definition, which the test
    target sets to $<TARGET_FILE:ondalure-service>. */
class ServiceProcess
{
public:
    /** Starts the service with the demo account `email`:`password` (none when empty), its
        test switches (the "/admin/" routes) unless `testSwitches` is false, and any extra
        arguments; waits until both ports accept connections. */
    explicit ServiceProcess (const std::string& email = "demo@ondalure.test",
                             const std::string& password = "demo-password",
                             const juce::StringArray& extraArguments = {}, bool testSwitches = true);
    ~ServiceProcess();

    ServiceProcess (const ServiceProcess&) = delete;
    ServiceProcess& operator= (const ServiceProcess&) = delete;

    /** True once both ports answer. */
    bool isRunning() const { return ready; }

    /** Whether the process is still alive. */
    bool isAlive() const;

    int port() const { return accountPort; }
    int stemPort() const { return stemServerPort; }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string (accountPort); }
    std::string stemUrl() const { return "http://127.0.0.1:" + std::to_string (stemServerPort); }
    const juce::File& dataFolder() const { return data; }

    /** A loopback port that nothing listens on right now. */
    static int findFreePort();

private:
    bool launch (const std::string& email, const std::string& password, const juce::StringArray& extraArguments,
                 bool testSwitches);

    juce::File data;
    int accountPort = 0, stemServerPort = 0;
    pid_t pid = -1;
    bool ready = false;
};
} // namespace ondtest
