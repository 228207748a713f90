#pragma once

#include <juce_core/juce_core.h>

#include <httplib.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace ondtest
{
/** A tiny HTTP peer on 127.0.0.1 whose answers each test scripts: it stands in for the
    account service or a stem server where a test needs an answer the real one would not
    give. Unscripted paths answer 404. Handlers run on the peer's threads.
*/
class ScriptedPeer
{
public:
    using Handler = std::function<void (const httplib::Request&, httplib::Response&)>;

    /** Starts listening on `port`, or on any free port when 0. */
    explicit ScriptedPeer (int port = 0);
    ~ScriptedPeer();

    /** Answers requests for `path` (any method); a path ending in "*" matches as a prefix. */
    void on (const std::string& path, Handler handler);

    /** Answers `path` with a fixed status and body. */
    void reply (const std::string& path, int status, const std::string& body,
                const std::string& contentType = "application/json");

    /** Answers `path` with status 200, then a body of unknown length that never ends:
        `bytesPerTick` bytes every 100 ms until stopDripping() or the peer's end. The default
        rate (320 bytes a second) stays above curl's low-speed limit, so only a deadline or
        an abort ends the request.
    */
    void drip (const std::string& path, size_t bytesPerTick = 32);

    /** Ends every drip: each dripping answer ends normally at its next tick. Any thread. */
    void stopDripping();

    /** "http://127.0.0.1:<port>" */
    juce::String url() const;
    int port() const { return boundPort; }

    /** Number of requests received for `path` (exactly as requested). */
    int hits (const std::string& path) const;

    /** The JSON body of the last request for `path` (void if none). */
    juce::var lastJson (const std::string& path) const;

    /** The value of a header of the last request for `path`. */
    std::string lastHeader (const std::string& path, const std::string& header) const;

private:
    void handle (const httplib::Request&, httplib::Response&);

    /** Waits one tick of a drip; false once the drips were stopped. */
    bool dripTick();

    httplib::Server server;
    int boundPort = 0;
    std::thread thread;
    mutable std::mutex lock;
    std::map<std::string, Handler> handlers;
    std::map<std::string, int> counts;
    std::map<std::string, httplib::Request> lastRequests;

    std::mutex dripLock;
    std::condition_variable dripWake;
    bool dripsStopped = false;
};

/** Ends a peer's drips after `ms` unless destroyed first: a call that would wait for a
    dripping answer forever is released, so the test fails instead of hanging.
*/
class DripCutoff
{
public:
    DripCutoff (ScriptedPeer& peer, int ms);
    ~DripCutoff();

private:
    std::mutex lock;
    std::condition_variable wake;
    bool over = false;
    std::thread thread;
};

/** A peer that accepts connections on 127.0.0.1 and never answers. */
class SilentPeer : private juce::Thread
{
public:
    SilentPeer();
    ~SilentPeer() override;

    juce::String url() const;

private:
    void run() override;

    juce::StreamingSocket listener;
    juce::OwnedArray<juce::StreamingSocket> accepted;
};

/** A loopback address nothing listens on (connections are refused at once). */
juce::String closedPortUrl();
} // namespace ondtest
