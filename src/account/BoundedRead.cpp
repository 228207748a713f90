#include "BoundedRead.h"

namespace ond
{
namespace
{
/** Reads until the end, the cap or `live` returns false (checked after every chunk). */
bool readChunks (juce::InputStream& in, juce::MemoryBlock& data, juce::int64 maxBytes, const std::function<bool()>& live)
{
    data.reset();
    juce::MemoryOutputStream out;
    char block[8192];

    for (;;)
    {
        const auto n = in.read (block, (int) sizeof (block));

        // An abandoned request ends its reads early: that is no answer, not a short one.
        if (live != nullptr && ! live())
            return false;

        if (n <= 0)
            break;

        if ((juce::int64) out.getDataSize() + n > maxBytes)
            return false;

        out.write (block, (size_t) n);
    }

    // A connection cut off mid-answer ends the reads early: a shorter answer than announced
    // is a failure, not a smaller answer.
    const auto announced = in.getTotalLength();
    if (announced >= 0 && (juce::int64) out.getDataSize() != announced)
        return false;

    data = out.getMemoryBlock();
    return true;
}

bool asText (bool read, const juce::MemoryBlock& data, juce::String& text)
{
    text = read ? data.toString() : juce::String();
    return read;
}
} // namespace

bool readBytesBounded (juce::InputStream& in, juce::MemoryBlock& data, juce::int64 maxBytes)
{
    return readChunks (in, data, maxBytes, {});
}

bool readTextBounded (juce::InputStream& in, juce::String& text, juce::int64 maxBytes)
{
    juce::MemoryBlock data;
    return asText (readBytesBounded (in, data, maxBytes), data, text);
}

bool readBytesBounded (WatchedRequest& request, juce::MemoryBlock& data, juce::int64 maxBytes)
{
    data.reset();
    auto* body = request.body();
    return body != nullptr && readChunks (*body, data, maxBytes, [&request] { return request.live(); });
}

bool readTextBounded (WatchedRequest& request, juce::String& text, juce::int64 maxBytes)
{
    juce::MemoryBlock data;
    return asText (readBytesBounded (request, data, maxBytes), data, text);
}
} // namespace ond
