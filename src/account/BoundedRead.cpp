#include "BoundedRead.h"

namespace ond
{
bool readBytesBounded (juce::InputStream& in, juce::MemoryBlock& data, juce::int64 maxBytes)
{
    data.reset();
    juce::MemoryOutputStream out;
    char block[8192];

    for (;;)
    {
        const auto n = in.read (block, (int) sizeof (block));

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

bool readTextBounded (juce::InputStream& in, juce::String& text, juce::int64 maxBytes)
{
    text.clear();
    juce::MemoryBlock data;

    if (! readBytesBounded (in, data, maxBytes))
        return false;

    text = data.toString();
    return true;
}
} // namespace ond
