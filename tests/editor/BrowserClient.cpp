#include "BrowserClient.h"

#include <gtest/gtest.h>

namespace ondtest
{
juce::String browse (int port, const juce::StringArray& segments, int gapMs)
{
    juce::StreamingSocket client;
    EXPECT_TRUE (client.connect ("127.0.0.1", port, 2000));

    for (auto& s : segments)
    {
        client.write (s.toRawUTF8(), (int) s.getNumBytesAsUTF8());
        juce::Thread::sleep (gapMs);
    }

    juce::MemoryBlock answer;
    char chunk[4096];

    while (client.waitUntilReady (true, 5000) > 0)
    {
        const auto got = client.read (chunk, sizeof (chunk), false);

        if (got <= 0)
            break;

        answer.append (chunk, (size_t) got);
    }

    return answer.toString();
}
} // namespace ondtest
