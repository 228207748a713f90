/*
 * Turns the service's command line into ServiceOptions. parse starts from the defaults in the
 * header plus a data folder under the user data directory, walks argv once, and stops at the first
 * bad option with a message in `error`; usage gives the matching help text. Three flags stand
 * alone, every other option takes the following argument as its value, and the two ports must
 * differ once all options are read.
 */
#include "ServiceOptions.h"

#include "core/UserFolders.h"

namespace ond::service
{
namespace
{
// Accepts one to five decimal digits with a value in 1..65535: "8001" passes, while "0", "65536"
// and "-1" fail, and "070000" fails on its length before its value is read.
bool parsePort (const std::string& text, int& port)
{
    const auto value = juce::String (text);
    if (! value.containsOnly ("0123456789") || value.isEmpty() || value.length() > 5)
        return false;
    port = value.getIntValue();
    return port >= 1 && port <= 65535;
}

// Accepts one to six decimal digits with a value of at least 1, so the largest accepted number is
// 999999; signs, spaces, an empty value and "0" all fail.
bool parsePositive (const std::string& text, int& out)
{
    const auto value = juce::String (text);
    if (! value.containsOnly ("0123456789") || value.isEmpty() || value.length() > 6)
        return false;
    out = value.getIntValue();
    return out >= 1;
}
} // namespace

bool ServiceOptions::parse (int argc, const char* const* argv, ServiceOptions& options, std::string& error)
{
    // Set before the loop so that a later --data replaces it.
    options.dataFolder = ond::dataDir().getChildFile ("service");

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];

        if (arg == "--help" || arg == "-h")
        {
            options.showHelp = true;
            continue;
        }

        if (arg == "--test-switches")
        {
            options.testSwitches = true;
            continue;
        }

        if (arg == "--log-requests")
        {
            options.logRequests = true;
            continue;
        }

        // Only options that take a value reach this point. The value is consumed here, before the
        // name is checked, so an unknown option given as the last argument reports a missing value
        // rather than an unknown option.
        if (i + 1 >= argc)
        {
            error = "missing value after " + arg;
            return false;
        }

        const std::string value = argv[++i];

        if (arg == "--port")
        {
            if (! parsePort (value, options.port)) { error = "bad --port: " + value; return false; }
        }
        else if (arg == "--stem-port")
        {
            if (! parsePort (value, options.stemPort)) { error = "bad --stem-port: " + value; return false; }
        }
        else if (arg == "--stem-host")
        {
            // The server listens on loopback only: its address names this machine, nothing else.
            if (value != "127.0.0.1" && value != "localhost") { error = "bad --stem-host: " + value; return false; }
            options.stemHost = value;
        }
        else if (arg == "--data")
        {
            // A relative DIR is resolved from the current working directory.
            options.dataFolder = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        }
        else if (arg == "--demo-account")
        {
            const auto colon = value.find (':');
            if (colon == std::string::npos || colon == 0 || colon + 1 == value.size() || value.find ('@') > colon)
            {
                error = "--demo-account wants EMAIL:PASSWORD";
                return false;
            }
            options.demoEmail = value.substr (0, colon);
            options.demoPassword = value.substr (colon + 1);
        }
        else if (arg == "--max-upload-mb")
        {
            if (! parsePositive (value, options.maxUploadMegabytes)) { error = "bad --max-upload-mb: " + value; return false; }
        }
        else if (arg == "--job-step-ms")
        {
            if (! parsePositive (value, options.jobStepMs)) { error = "bad --job-step-ms: " + value; return false; }
        }
        else if (arg == "--session-idle-seconds")
        {
            if (! parsePositive (value, options.sessionIdleSeconds)) { error = "bad --session-idle-seconds: " + value; return false; }
        }
        else
        {
            error = "unknown option " + arg;
            return false;
        }
    }

    // Checked after the loop so that the defaults count too: --port 8001 alone collides with the
    // default stem port.
    if (options.port == options.stemPort)
    {
        error = "--port and --stem-port must differ";
        return false;
    }

    return true;
}

std::string ServiceOptions::usage()
{
    return "Usage: ondalure-service [options]\n"
           "The local account service, website and stem server (loopback only).\n"
           "  --port N                account service and website port (default 8000)\n"
           "  --stem-port N           stem server port (default 8001)\n"
           "  --stem-host NAME        127.0.0.1 or localhost: how job answers name the stem server (default 127.0.0.1)\n"
           "  --data DIR              database, jobs and clips (default ~/.local/share/Ondalure/service)\n"
           "  --demo-account E:P      create or reset account E with password P on the max tier, 1000 credits\n"
           "  --max-upload-mb N       largest accepted request body (default 64)\n"
           "  --job-step-ms N         pause between progress steps of a job (default 150)\n"
           "  --session-idle-seconds N  end a session unused for N seconds (default 28800, 8 hours)\n"
           "  --test-switches         serve the /admin/ routes that arm faults (tests only)\n"
           "  --log-requests          print a line per request: arrival and answer times, method, path, status\n"
           "  --help                  this text\n";
}
} // namespace ond::service
