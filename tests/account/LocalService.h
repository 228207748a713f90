#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <string>
#include <vector>

namespace ondtest
{
/** The local account service and stem server (ondalure-service) as a child process on
    fixed loopback ports and a data folder that outlive a stop, so a test can take the
    service away and bring the same one back.
*/
class LocalService
{
public:
    static constexpr const char* demoEmail = "demo@ondalure.test";
    static constexpr const char* demoPassword = "demo-password";

    /** `extraArguments` go to the service's command line after the usual ones. */
    explicit LocalService (std::vector<std::string> extraArguments = {});
    ~LocalService();

    /** Starts the service and waits until both ports accept connections; false if not. */
    bool start();

    /** Stops it (SIGTERM) and waits for it to end. */
    void stop();

    juce::String url() const { return "http://127.0.0.1:" + juce::String (port); }
    juce::String stemUrl() const { return "http://127.0.0.1:" + juce::String (stemPort); }

    /** Where the service's output goes (its request lines, when started with --log-requests). */
    juce::File log() const { return data.getChildFile ("service.log"); }

private:
    juce::File data = juce::File::createTempFile ("ondalure-service");
    std::vector<std::string> extra;
    int port = 0, stemPort = 0;
    pid_t pid = -1;
};
} // namespace ondtest
