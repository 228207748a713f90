#pragma once

#include "account/ServiceAddresses.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <functional>

namespace ondtest
{
/** Points HOME and the XDG folders at a fresh temporary folder for this process. */
void useTemporaryUserFolders();

/** Addresses of a service and a configuration page where nothing listens (a loopback port
    bound and freed again): a processor built with them reaches no service, whatever runs
    on the built-in address.
*/
ond::ServiceAddresses offlineAddresses();

/** Runs the message loop until `done` holds or `timeoutMs` passes; returns `done()`. */
bool runMessageLoopUntil (std::function<bool()> done, int timeoutMs = 5000);

/** The whole audio file decoded at once, as a stem held in memory plays it. */
juce::AudioBuffer<float> decodeWhole (const juce::File& file);

/** Writes a stereo sine WAV file and returns it. */
juce::File writeSineWav (const juce::File& file, double sampleRate, double seconds,
                         double frequency = 440.0, int numChannels = 2, float amplitude = 0.5f);
} // namespace ondtest
