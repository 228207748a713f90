// The road of a take against the local service, timed: each step and each status the window
// showed, and the message thread's longest stalls by step with where they happened. Needs a
// display (run under xvfb-run). Prints figures; it checks nothing the road test does not.

#include "MessageThreadWatchdog.h"
#include "Road.h"
#include "TestEnvironment.h"
#include "WindowManagerAtoms.h"

#include <iostream>

int main()
{
    ondtest::useTemporaryUserFolders();
    ondtest::internWindowManagerAtoms(); // the window goes on a bare display
    juce::ScopedJuceInitialiser_GUI juce;

    const auto session = juce::File::createTempFile ("road-bench");
    int result = 1;

    {
        ondtest::Road road (session);

        if (! road.ready())
        {
            std::cerr << "the local service did not start\n";
            return 1;
        }

        ondtest::MessageThreadWatchdog watchdog;
        road.watchWith (&watchdog);
        const auto arrived = road.travel (session.getChildFile ("saved"));
        road.watchWith (nullptr);

        std::cout << road.timings() << watchdog.report() << std::endl;

        if (! arrived)
            std::cerr << "The road stopped: " << road.problems.joinIntoString ("; ") << "\n";

        result = arrived ? 0 : 1;
    }

    session.deleteRecursively();
    return result;
}
