/*
 * Runs the loopback side of a browser sign-in on a blocking worker thread. A listener is bound to
 * the first free local port, and the start page is opened through the message thread. One incoming
 * connection is then read, judged against a fresh random state and answered with a small HTML
 * page. makeState, startUrl, parameter, decide and response are pure helpers that run() chains;
 * only run(), openListener, readRequest and sendAnswer touch sockets.
 */
#include "editor/BrowserSignIn.h"

#include "editor/BrowserLauncher.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <cstring>
#include <sys/random.h>
#include <sys/socket.h>

namespace ond
{
namespace
{
const juce::String securityFailure ("Security check failed, please retry");

double now()
{
    return juce::Time::getMillisecondCounterHiRes();
}
} // namespace

std::optional<BrowserSignIn::Outcome> BrowserSignIn::run (const juce::String& websiteUrl,
                                                          std::shared_ptr<std::atomic<bool>> cancel,
                                                          const Timing& timing)
{
    int port = 0;
    const auto listener = openListener (port);

    if (listener == nullptr)
        return Outcome { false, {}, "Could not open a local port for sign-in" };

    const auto state = makeState();

    if (state.isEmpty())
        return Outcome { false, {}, securityFailure };

    // The browser is opened on the message thread, so this thread goes straight on to listening;
    // the URL is built here and captured by value.
    juce::MessageManager::callAsync ([url = startUrl (websiteUrl, port, state)] { BrowserLauncher::open (url); });

    std::unique_ptr<juce::StreamingSocket> connection;
    const auto deadline = now() + timing.overallWaitMs;

    // Waiting in steps of waitStepMs lets the cancel flag and the deadline be seen at least that
    // often; a closed listener or a failed wait ends the loop as a timeout.
    while (! cancel->load())
    {
        if (now() >= deadline || ! listener->isConnected())
            break;

        const auto ready = listener->waitUntilReady (true, timing.waitStepMs);

        if (ready < 0)
            break;

        if (ready > 0)
        {
            // Only the first connection is taken, and the listener is destroyed on return, so no
            // second request is ever judged.
            connection.reset (listener->waitForNextConnection());
            break;
        }
    }

    // Cancel is checked before the connection, so a cancelled sign-in yields nothing even when the
    // browser has just called back.
    if (cancel->load())
        return std::nullopt;

    if (connection == nullptr)
        return Outcome { false, {}, "Google sign-in timed out, please retry" };

    const auto answer = decide (readRequest (*connection, timing), state);
    sendAnswer (*connection, answer);
    connection->close();
    return answer.outcome;
}

juce::String BrowserSignIn::makeState()
{
    juce::uint8 bytes[16];
    size_t filled = 0;

    // getrandom may fill fewer bytes than asked or be interrupted; partial fills are kept and
    // EINTR retried, and any other error gives an empty state, which run() reports as a security
    // failure.
    while (filled < sizeof (bytes))
    {
        const auto got = getrandom (bytes + filled, sizeof (bytes) - filled, 0);

        if (got < 0 && errno != EINTR)
            return {};

        if (got > 0)
            filled += (size_t) got;
    }

    return juce::String::toHexString (bytes, (int) sizeof (bytes), 0);
}

juce::String BrowserSignIn::startUrl (const juce::String& websiteUrl, int port, const juce::String& state)
{
    return websiteUrl + "/api/auth/google/start?port=" + juce::String (port) + "&state=" + state;
}

juce::String BrowserSignIn::parameter (const juce::String& requestLine, const juce::String& name)
{
    auto start = requestLine.indexOf ("?" + name + "=");

    if (start < 0)
        start = requestLine.indexOf ("&" + name + "=");

    if (start < 0)
        return {};

    // Skips the leading '?' or '&', the name and '='. For example, given "GET
    // /cb?state=ab&session=xy HTTP/1.1" and "session", the value runs up to the space and gives
    // "xy".
    start += name.length() + 2;
    auto end = start;

    while (end < requestLine.length() && requestLine[end] != ' ' && requestLine[end] != '&')
        ++end;

    return requestLine.substring (start, end);
}

BrowserSignIn::Answer BrowserSignIn::decide (const juce::String& request, const juce::String& expectedState)
{
    const auto lineEnd = request.indexOf ("\r\n");
    const auto line = lineEnd < 0 ? request : request.substring (0, lineEnd);
    const auto error = parameter (line, "error");
    const auto session = parameter (line, "session");

    // Order matters: a service error wins, then a state mismatch, and only then is a session
    // accepted, so a request with a missing or wrong state never yields a session.
    if (error.isNotEmpty())
        return { "Sign-in failed", "You can close this tab.", { false, {}, "Google sign-in failed: " + error } };

    if (parameter (line, "state") != expectedState)
        return { "Sign-in failed", "Security check failed. Close this tab and retry.", { false, {}, securityFailure } };

    if (session.isNotEmpty())
        return { "Signed in to ondalure &#10003;", "You can close this tab and return to the plugin.",
                 { true, session, {} } };

    return { "Sign-in failed", "No session received. Close this tab and retry.",
             { false, {}, "No session received, please retry" } };
}

juce::String BrowserSignIn::response (const juce::String& heading, const juce::String& text)
{
    const auto body = "<!doctype html><meta charset=utf-8><title>ondalure</title>"
                      "<body style='font-family:-apple-system,Segoe UI,sans-serif;background:#0e2a33;"
                      "color:#eaf6f8;display:flex;height:100vh;align-items:center;justify-content:center;"
                      "margin:0'><div style='text-align:center'><h2>"
                    + heading + "</h2><p>" + text + "</p></div>";

    // Content-Length counts the body's UTF-8 bytes, which is what sendAnswer writes.
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: "
         + juce::String ((juce::int64) body.getNumBytesAsUTF8()) + "\r\n\r\n" + body;
}

std::unique_ptr<juce::StreamingSocket> BrowserSignIn::openListener (int& port)
{
    // The ports firstPort to lastPort are tried in order (20 in all); `port` is left at the one
    // bound, and run() passes it to the service in the start URL.
    for (port = firstPort; port <= lastPort; ++port)
    {
        auto socket = std::make_unique<juce::StreamingSocket>();

        if (socket->createListener (port, listenAddress))
            return socket;
    }

    return nullptr;
}

juce::String BrowserSignIn::readRequest (juce::StreamingSocket& connection, const Timing& timing)
{
    juce::MemoryBlock received;
    char chunk[readChunkBytes];
    const auto end = now() + timing.readTotalMs;

    // Reading ends at the total deadline, at requestLimit, on a failed or empty read, when data
    // stops arriving, or once a newline shows that the request line is complete; decide() uses
    // only that line.
    while (now() < end && received.getSize() < (size_t) requestLimit)
    {
        const auto ready = connection.waitUntilReady (true, timing.readWaitMs);

        if (ready < 0)
            break;

        // An idle wait before any data has arrived keeps waiting until the total deadline.
        if (ready == 0)
        {
            if (received.getSize() > 0)
                break;

            continue;
        }

        const auto got = connection.read (chunk, readChunkBytes, false);

        if (got <= 0)
            break;

        received.append (chunk, (size_t) got);

        if (std::memchr (chunk, '\n', (size_t) got) != nullptr)
            break;
    }

    return received.toString();
}

void BrowserSignIn::sendAnswer (juce::StreamingSocket& connection, const Answer& answer)
{
    // A browser that has already hung up gets no page; run() still returns the outcome.
    if (! connection.isConnected())
        return;

    const auto text = response (answer.heading, answer.text);

    // MSG_NOSIGNAL: a browser that has already closed its tab must not raise SIGPIPE,
    // which would end the host process.
    ::send (connection.getRawSocketHandle(), text.toRawUTF8(), text.getNumBytesAsUTF8(), MSG_NOSIGNAL);
}
} // namespace ond
