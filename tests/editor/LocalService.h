#pragma once

#include <juce_core/juce_core.h>

namespace ondtest
{
/** The local account service (ondalure-service) in a child process with its own data
    folder and a demo account, stopped when destroyed.
*/
class LocalService
{
public:
    static constexpr const char* demoEmail = "demo@ondalure.test";
    static constexpr const char* demoPassword = "demo-pass";

    LocalService();
    ~LocalService();

    /** True once the website answers. */
    bool isRunning() const { return running; }

    /** "http://127.0.0.1:<port>". */
    juce::String url() const;

    /** Arms one of the service's test switches (admin path) for the next `kind` request. */
    bool arm (const juce::String& kind, const juce::String& switchName);

private:
    juce::ChildProcess process;
    juce::File dataFolder;
    int port = 0;
    bool running = false;
};
} // namespace ondtest
