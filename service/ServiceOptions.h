#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace ond::service
{
/** The service's command line. */
struct ServiceOptions
{
    int port = 8000;        ///< account service and website
    int stemPort = 8001;    ///< stem server
    std::string stemHost { "127.0.0.1" }; ///< how the stem server's address names this machine
    juce::File dataFolder;  ///< database, jobs and clips
    std::string demoEmail, demoPassword;
    int maxUploadMegabytes = 64;
    int jobStepMs = 150;    ///< pace of a job's rising progress
    int sessionIdleSeconds = 8 * 3600; ///< a session unused this long ends
    bool testSwitches = false; ///< serve the "/admin/" routes the tests arm faults with
    bool logRequests = false;  ///< print each request's arrival and answer times on stdout
    bool showHelp = false;

    /** Parses argv; false with `error` set on a bad option. */
    static bool parse (int argc, const char* const* argv, ServiceOptions& options, std::string& error);

    static std::string usage();
};
} // namespace ond::service
