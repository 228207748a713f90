#pragma once

#include "FakeJobHost.h"
#include "FastClock.h"
#include "../service/ServiceProcess.h"

#include <httplib.h>

namespace ondtest
{
/** The local service as the peer of the generation jobs: a fresh service with the demo
    account on the "max" tier, a job host signed in to it on a fast clock, and the test
    switches and the account's balance at hand.
*/
class GenerationPeer
{
public:
    GenerationPeer();

    bool ready() const { return service.isRunning() && session.isNotEmpty(); }

    /** Arms test switch `name` for the next job of `kind`. */
    void arm (const juce::String& kind, const juce::String& name, const juce::String& value = {});

    /** The credits the account can still spend (held credits excluded). */
    int availableCredits();

    /** POSTs to the stem server, as the captcha page and its button do. */
    int postToStemServer (const juce::String& path);

    ServiceProcess service;
    httplib::Client accounts { "127.0.0.1", service.port() };
    juce::String session;
    FastClock clock;
    FakeJobHost host { clock, service.baseUrl(), session };
};
} // namespace ondtest
