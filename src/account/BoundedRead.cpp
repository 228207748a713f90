#include "BoundedRead.h"

namespace ond
{
bool readTextBounded (juce::InputStream& in, juce::String& text, juce::int64 maxBytes)
{
    text.clear();
    juce::MemoryOutputStream data;
    char block[8192];

    for (;;)
    {
        const auto n = in.read (block, (int) sizeof (block));

        if (n <= 0)
            break;

        if ((juce::int64) data.getDataSize() + n > maxBytes)
            return false;

        data.write (block, (size_t) n);
    }

    text = data.toUTF8();
    return true;
}
} // namespace ond
