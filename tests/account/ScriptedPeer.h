#pragma once

#include <juce_core/juce_core.h>

#include <httplib.h>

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

    httplib::Server server;
    int boundPort = 0;
    std::thread thread;
    mutable std::mutex lock;
    std::map<std::string, Handler> handlers;
    std::map<std::string, int> counts;
    std::map<std::string, httplib::Request> lastRequests;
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
