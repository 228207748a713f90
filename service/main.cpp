/*
 * Parses the options, starts the service and prints where it can be reached, then polls a signal
 * flag every 100 ms until SIGINT or SIGTERM and stops the service. Exit codes: 2 for bad options,
 * 1 for a failed start or an exception, 0 otherwise.
 */
#include "Service.h"

#include <csignal>
#include <iostream>

namespace
{
// A volatile sig_atomic_t is the type a signal handler may write and the main loop may read; the
// handler does nothing else.
volatile std::sig_atomic_t stopRequested = 0;

void onSignal (int)
{
    stopRequested = 1;
}
} // namespace

int main (int argc, char** argv)
{
    using namespace ond::service;

    ServiceOptions options;
    std::string error;

    if (! ServiceOptions::parse (argc, argv, options, error))
    {
        std::cerr << "ondalure-service: " << error << "\n" << ServiceOptions::usage();
        return 2;
    }

    if (options.showHelp)
    {
        std::cout << ServiceOptions::usage();
        return 0;
    }

    std::signal (SIGINT, onSignal);
    std::signal (SIGTERM, onSignal);
    // With SIGPIPE ignored, writing to a closed socket returns an error instead of ending the
    // process.
    std::signal (SIGPIPE, SIG_IGN);

    try
    {
        Service service (options);

        if (! service.start (error))
        {
            std::cerr << "ondalure-service: " << error << "\n";
            return 1;
        }

        std::cout << "Ondalure service: accounts and website at " << service.context().websiteUrl()
                  << ", stem server at " << service.context().stemUrl() << ", data in "
                  << options.dataFolder.getFullPathName() << std::endl;

        if (! options.demoEmail.empty())
            std::cout << "Demo account: " << options.demoEmail << " (password as given)" << std::endl;

        // The 100 ms poll bounds the delay between a signal and the start of shutdown.
        while (stopRequested == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (100));

        service.stop();
    }
    catch (const std::exception& e)
    {
        std::cerr << "ondalure-service: " << e.what() << "\n";
        return 1;
    }

    return 0;
}
