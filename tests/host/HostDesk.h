#pragma once

#include "PluginHost.h"

#include <atomic>
#include <memory>

namespace hosttest
{
/** The local account service with the demo account signed in on this "machine": the
    plug-in's settings file names the service and holds a session of the demo account, as
    after a sign-in. Requests to the service bypass the test's dead proxy.
*/
class SignedInUser
{
public:
    SignedInUser();
    ~SignedInUser();

    /** True when the service runs and the session was made. */
    bool ready() const { return token.isNotEmpty(); }

    /** Arms the service's test switch `name` for the next job of `kind`, with `value`. */
    void armSwitch (const juce::String& kind, const juce::String& name, const juce::String& value);

private:
    struct Service;
    std::unique_ptr<Service> service;
    juce::String token;
};

/** A host's transport and audio thread: calls processBlock at about five times real time
    with noise at the input, also while the transport is stopped, as a DAW does.
*/
class HostAudio : private juce::Thread, private juce::AudioPlayHead
{
public:
    HostAudio (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize);
    ~HostAudio() override;

    /** Starts the transport at host time `startSec` and lets it run `seconds` of host time. */
    void play (double startSec, double seconds);

    /** Stops the transport and waits for 40 still blocks (the plug-in stops a take after 16). */
    void stop();

    /** Host time now, in seconds. */
    double now() const { return seconds.load(); }

private:
    void run() override;
    juce::Optional<PositionInfo> getPosition() const override;
    void waitBlocks (int n);

    juce::AudioPluginInstance& plugin;
    const double rate;
    const int blockSize;
    std::atomic<bool> playing { false };
    std::atomic<double> seconds { 0.0 };
    std::atomic<juce::int64> blocks { 0 };
};

/** The plug-in's window shown on the (virtual) screen by the host, clicked as a user does
    with the X server's test extension.
*/
class OpenWindow
{
public:
    explicit OpenWindow (juce::AudioPluginInstance& plugin);
    ~OpenWindow();

    /** Clicks the window at `x`, `y` (window coordinates) and lets the host run for `settleMs`. */
    void click (int x, int y, int settleMs = 300);

    /** Clicks the Record button. */
    void clickRecord() { click (656, 274); }

    /** Clicks the Record button until `done` holds (a click that lands while the window is
        still signing in does nothing); false after five tries.
    */
    bool clickRecordUntil (std::function<bool()> done);

    /** The pixels of the window's area `area` as the screen shows them. */
    juce::Image grab (juce::Rectangle<int> area);

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

/** How many pixels of two pictures of the same area differ clearly. */
int differingPixels (const juce::Image& a, const juce::Image& b);

/** Turns "Sync DAW playback" on in the plug-in's settings file (a signed-in user's). */
bool enableDawSync();

/** Runs the host's message loop (and with it the plug-in's window) for `ms`. */
void runHostFor (int ms);

/** Runs the host's message loop until `done` holds or `timeoutMs` passes; returns `done()`. */
bool runHostUntil (std::function<bool()> done, int timeoutMs);
} // namespace hosttest
