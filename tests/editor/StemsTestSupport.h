#pragma once

#include "account/LocalService.h"
#include "engine/LiveSession.h"
#include "plugin/PluginProcessor.h"

namespace ondtest
{
/** Signs `p` in to the local service's demo account (a Max account); false if it fails. */
bool signInToLocalService (OndalureAudioProcessor& p, const LocalService& service);

/** Arms one of the local service's test switches for the next `count` jobs of `kind`. */
bool armServiceSwitch (const LocalService& service, const juce::String& kind, const juce::String& name,
                       int count = 1, int value = 0);

/** Generates two versions of an 8 s take on the service for `p` and fills `live` the way
    generation does once both are delivered (versions, clip ids, server versions, clips).
    False when the generation failed.
*/
bool deliverVersions (OndalureAudioProcessor& p, ond::LiveSession& live);
} // namespace ondtest
