/*
 * Serves one fixed HTTP 200 response, built from the body and content type given at construction,
 * to each connection on a loopback port, from a thread that runs until destruction. The
 * constructor binds the first port from 53800 that accepts a listener and starts the thread.
 */
#include "LocalHttpServer.h"

namespace ondtest
{
LocalHttpServer::LocalHttpServer (juce::MemoryBlock b, juce::String type)
    : Thread ("LocalHttpServer"), body (std::move (b)), contentType (std::move (type))
{
    // Clear of the sign-in listener's ports (53680-53699).
    for (port = 53800; port < 53900; ++port)
        if (listener.createListener (port, "127.0.0.1"))
            break;

    startThread();
}

LocalHttpServer::~LocalHttpServer()
{
    signalThreadShouldExit();
    listener.close();
    stopThread (2000);
}

juce::String LocalHttpServer::url() const
{
    return "http://127.0.0.1:" + juce::String (port);
}

void LocalHttpServer::run()
{
    while (! threadShouldExit())
    {
        // The 100 ms wait keeps the loop checking threadShouldExit at least that often.
        if (listener.waitUntilReady (true, 100) <= 0)
            continue;

        std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());

        if (connection == nullptr)
            continue;

        // Read the request head; its content does not matter.
        char chunk[4096];
        if (connection->waitUntilReady (true, 2000) > 0)
            connection->read (chunk, sizeof (chunk), false);

        // Content-Length and Connection: close tell the client where the body ends; the socket
        // closes when connection leaves scope.
        const auto head = "HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\nConnection: close\r\nContent-Length: "
                        + juce::String ((juce::int64) body.getSize()) + "\r\n\r\n";
        connection->write (head.toRawUTF8(), (int) head.getNumBytesAsUTF8());
        connection->write (body.getData(), (int) body.getSize());
        ++answered;
    }
}
} // namespace ondtest
