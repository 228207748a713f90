#include "ScriptedPeer.h"

namespace ondtest
{
ScriptedPeer::ScriptedPeer (int port)
{
    const auto handler = [this] (const httplib::Request& req, httplib::Response& res) { handle (req, res); };
    server.Get (".*", handler);
    server.Post (".*", handler);

    if (port == 0)
    {
        boundPort = server.bind_to_any_port ("127.0.0.1");
    }
    else if (server.bind_to_port ("127.0.0.1", port))
    {
        boundPort = port;
    }

    jassert (boundPort > 0);
    thread = std::thread ([this] { server.listen_after_bind(); });

    // Stopping a server whose loop has not started yet would leave the loop running.
    while (! server.is_running())
        std::this_thread::yield();
}

ScriptedPeer::~ScriptedPeer()
{
    stopDripping(); // the server waits for every answer under way
    server.stop();
    thread.join();
}

void ScriptedPeer::on (const std::string& path, Handler handler)
{
    const std::lock_guard<std::mutex> guard (lock);
    handlers[path] = std::move (handler);
}

void ScriptedPeer::reply (const std::string& path, int status, const std::string& body, const std::string& contentType)
{
    on (path, [status, body, contentType] (const httplib::Request&, httplib::Response& res)
    {
        res.status = status;

        if (! body.empty())
            res.set_content (body, contentType.c_str());
    });
}

void ScriptedPeer::drip (const std::string& path, size_t bytesPerTick)
{
    on (path, [this, bytesPerTick] (const httplib::Request&, httplib::Response& res)
    {
        res.status = 200;
        res.set_chunked_content_provider ("application/octet-stream", [this, bytesPerTick] (size_t, httplib::DataSink& sink)
        {
            if (! dripTick())
            {
                sink.done();
                return true;
            }

            const std::string bytes (bytesPerTick, 'x');
            return sink.write (bytes.data(), bytes.size()); // false once the client went away
        });
    });
}

void ScriptedPeer::stopDripping()
{
    {
        const std::lock_guard<std::mutex> guard (dripLock);
        dripsStopped = true;
    }

    dripWake.notify_all();
}

bool ScriptedPeer::dripTick()
{
    std::unique_lock<std::mutex> guard (dripLock);
    return ! dripWake.wait_for (guard, std::chrono::milliseconds (100), [this] { return dripsStopped; });
}

juce::String ScriptedPeer::url() const
{
    return "http://127.0.0.1:" + juce::String (boundPort);
}

int ScriptedPeer::hits (const std::string& path) const
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto it = counts.find (path);
    return it == counts.end() ? 0 : it->second;
}

juce::var ScriptedPeer::lastJson (const std::string& path) const
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto it = lastRequests.find (path);
    return it == lastRequests.end() ? juce::var() : juce::JSON::parse (juce::String (it->second.body));
}

std::string ScriptedPeer::lastHeader (const std::string& path, const std::string& header) const
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto it = lastRequests.find (path);
    return it == lastRequests.end() ? std::string() : it->second.get_header_value (header);
}

void ScriptedPeer::handle (const httplib::Request& req, httplib::Response& res)
{
    Handler handler;

    {
        const std::lock_guard<std::mutex> guard (lock);
        ++counts[req.path];
        lastRequests[req.path] = req;

        for (const auto& [path, h] : handlers)
        {
            const auto prefix = ! path.empty() && path.back() == '*';

            if (prefix ? req.path.rfind (path.substr (0, path.size() - 1), 0) == 0 : req.path == path)
                handler = h;
        }
    }

    if (handler)
        handler (req, res);
    else
        res.status = 404;
}

//==============================================================================
DripCutoff::DripCutoff (ScriptedPeer& peer, int ms)
    : thread ([this, &peer, ms]
      {
          std::unique_lock<std::mutex> guard (lock);

          if (! wake.wait_for (guard, std::chrono::milliseconds (ms), [this] { return over; }))
              peer.stopDripping();
      })
{
}

DripCutoff::~DripCutoff()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        over = true;
    }

    wake.notify_all();
    thread.join();
}

//==============================================================================
SilentPeer::SilentPeer() : juce::Thread ("SilentPeer")
{
    listener.createListener (0, "127.0.0.1");
    startThread();
}

SilentPeer::~SilentPeer()
{
    signalThreadShouldExit();
    listener.close();
    stopThread (2000);
}

juce::String SilentPeer::url() const
{
    return "http://127.0.0.1:" + juce::String (listener.getBoundPort());
}

void SilentPeer::run()
{
    while (! threadShouldExit())
        if (auto* socket = listener.waitForNextConnection())
            accepted.add (socket);
}

juce::String closedPortUrl()
{
    // Bind a port, then free it: nothing listens there for the rest of the test.
    juce::StreamingSocket socket;
    socket.createListener (0, "127.0.0.1");
    const auto port = socket.getBoundPort();
    socket.close();
    return "http://127.0.0.1:" + juce::String (port);
}
} // namespace ondtest
