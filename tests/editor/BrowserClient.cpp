/*
 * Socket helpers for the sign-in listener tests. browse() plays the browser side of one
 * connection, while the two port helpers find or occupy ports in the range that ends at 53699.
 */
#include "BrowserClient.h"

#include <gtest/gtest.h>

namespace ondtest
{
juce::String browse (int port, const juce::StringArray& segments, int gapMs)
{
    juce::StreamingSocket client;
    // A failed connect is recorded as a test failure but does not return early. The writes then
    // fail and the answer comes back empty.
    EXPECT_TRUE (client.connect ("127.0.0.1", port, 2000));

    for (auto& s : segments)
    {
        client.write (s.toRawUTF8(), (int) s.getNumBytesAsUTF8());
        juce::Thread::sleep (gapMs);
    }

    juce::MemoryBlock answer;
    char chunk[4096];

    // Reading goes on until 5 s pass without data or the peer closes (read returns 0 or less). The
    // answer is therefore everything the listener sent before closing.
    while (client.waitUntilReady (true, 5000) > 0)
    {
        const auto got = client.read (chunk, sizeof (chunk), false);

        if (got <= 0)
            break;

        answer.append (chunk, (size_t) got);
    }

    return answer.toString();
}
int firstFreeSignInPort (int from)
{
    for (int port = from; port <= 53699; ++port)
    {
        // The probe closes when it goes out of scope, so a port that is found free is free again
        // for the listener. If the whole range is busy, the function returns -1.
        juce::StreamingSocket probe;

        if (probe.createListener (port, "127.0.0.1"))
            return port;
    }

    return -1;
}

void takeSignInPorts (juce::OwnedArray<juce::StreamingSocket>& sockets, int from, int to)
{
    // A port that cannot be listened on is held by someone else: taken either way.
    for (int port = from; port <= to; ++port)
        sockets.add (new juce::StreamingSocket())->createListener (port, "127.0.0.1");
}
} // namespace ondtest
