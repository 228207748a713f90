#pragma once

#include "ServiceProcess.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <httplib.h>

#include <string>

namespace ondtest
{
/** A JSON answer of the service. */
struct JsonAnswer
{
    int status = 0;
    juce::var body;
};

/** POSTs `json` (a JSON text) to `path` with the headers the plug-in sends. */
JsonAnswer postJson (httplib::Client& client, const std::string& path, const std::string& json);

/** GETs `path` and parses the answer as JSON. */
JsonAnswer getJson (httplib::Client& client, const std::string& path);

/** Signs in and returns the session token (empty on failure). */
std::string signIn (httplib::Client& client, const std::string& email, const std::string& password);

/** A job authorisation as the plug-in reads it. */
struct Authorisation
{
    int status = 0;
    std::string error, jobToken, endpoint, endpointKind;
    int cost = 0;
};

/** Authorises a job of `kind` and decrypts its endpoint the way the plug-in does: Base64 of a
    16-byte IV and AES-256-CBC ciphertext, key SHA-256 of the session token. */
Authorisation authorise (httplib::Client& client, const std::string& session, const std::string& kind);

/** Arms a test switch through the admin path. */
void armSwitch (httplib::Client& client, const std::string& kind, const std::string& name, const std::string& value = {});

/** Polls "/status/<id>" until "state" is "done" or "error" (or `timeoutMs` passes). */
juce::var waitForEnd (httplib::Client& stems, const std::string& jobId, int timeoutMs = 60000);

/** A deterministic take: `leadSilence` seconds of silence, then plucked notes of random pitch
    over a steady pulse, in stereo. */
juce::AudioBuffer<float> makeTake (double sampleRate, double seconds, double leadSilence);

/** `audio` as the bytes of a 16-bit WAV file. */
std::string wavBytes (const juce::AudioBuffer<float>& audio, double sampleRate);

/** Decodes downloaded WAV bytes; false when they are not audio. */
bool decodeWav (const std::string& bytes, juce::AudioBuffer<float>& audio, double& sampleRate);

/** Normalised correlation of `a` from `aStart` with `b` from `bStart` over `length` samples (channel 0). */
double correlation (const juce::AudioBuffer<float>& a, int64_t aStart, const juce::AudioBuffer<float>& b,
                    int64_t bStart, int64_t length);
} // namespace ondtest
