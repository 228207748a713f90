#pragma once

#include "plugin/PluginProcessor.h"

#include <juce_core/juce_core.h>

namespace ondtest
{
/** Waits until the processor's start-up jobs (session restore, remote configuration)
    are done, then points its account client at `baseUrl`.
*/
void useAccountService (OndalureAudioProcessor& p, const juce::String& baseUrl);

/** Waits (running the message loop) until the processor's pool is idle and every
    completion it posted has run.
*/
bool settle (OndalureAudioProcessor& p, int timeoutMs = 10000);

/** The stored "authSession" value, read back from the settings file on disk. */
juce::String storedSession();

/** Writes "authSession" into the settings file on disk, as an earlier run would have. */
void storeSession (const juce::String& token);

/** Removes the settings file between tests. */
void clearSettings();
} // namespace ondtest
