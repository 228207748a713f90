#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <optional>

namespace ond
{
/** The loopback half of the browser (Google) sign-in.

    run() opens a one-shot HTTP listener on 127.0.0.1, sends the browser to the account
    service's Google start page with the listener's port and a random state value, waits
    for the service to redirect the browser back with a session token, answers the
    browser with a small page and returns what it learnt. A callback whose state differs
    from the one sent never yields a session: the state is the only guard against a forged
    callback, so it comes from the system's cryptographic random source.
*/
class BrowserSignIn
{
public:
    /** Success with a session token, or failure with the message for the sign-in overlay. */
    struct Outcome
    {
        bool ok = false;
        juce::String session, error;
    };

    /** The page heading and text the browser is answered with, and the outcome. */
    struct Answer
    {
        juce::String heading, text;
        Outcome outcome;
    };

    /** How long the listener waits; tests shorten the overall wait. */
    struct Timing
    {
        double overallWaitMs = 180000.0; ///< from the moment the browser is asked to open
        int waitStepMs = 400;            ///< cancel flag and deadline are checked between steps
        double readTotalMs = 3000.0;     ///< reading the request, in total
        int readWaitMs = 300;            ///< one wait for more request data
    };

    static constexpr const char* listenAddress = "127.0.0.1";
    static constexpr int firstPort = 53680, lastPort = 53699;
    static constexpr int readChunkBytes = 8191;   ///< at most this much per read
    static constexpr int requestLimit = 16000;    ///< reading stops once this much has arrived

    /** Runs one browser sign-in on the calling thread: listens, asks the message thread to
        open the start page in the browser, waits for one connection and judges it. Returns
        nothing when `cancel` was set while waiting. Listener thread only (it blocks for up
        to the overall wait).
    */
    static std::optional<Outcome> run (const juce::String& websiteUrl,
                                       std::shared_ptr<std::atomic<bool>> cancel,
                                       const Timing& timing);

    /** 32 lower-case hexadecimal characters from the system's random source. Any thread. */
    static juce::String makeState();

    /** The service page the browser is sent to. */
    static juce::String startUrl (const juce::String& websiteUrl, int port, const juce::String& state);

    /** The value of query parameter `name` in a request line, verbatim (no percent-decoding);
        empty when absent.
    */
    static juce::String parameter (const juce::String& requestLine, const juce::String& name);

    /** Judges a received request (only its first line counts) against the state sent. */
    static Answer decide (const juce::String& request, const juce::String& expectedState);

    /** The complete HTTP response carrying the answer page. */
    static juce::String response (const juce::String& heading, const juce::String& text);

private:
    static std::unique_ptr<juce::StreamingSocket> openListener (int& port);
    static juce::String readRequest (juce::StreamingSocket&, const Timing&);
    static void sendAnswer (juce::StreamingSocket&, const Answer&);
};
} // namespace ond
