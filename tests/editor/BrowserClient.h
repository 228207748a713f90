#pragma once

#include <juce_core/juce_core.h>

namespace ondtest
{
/** Plays the browser against the sign-in listener on 127.0.0.1:`port`: sends `segments`
    with `gapMs` between them and returns the whole answer.
*/
juce::String browse (int port, const juce::StringArray& segments, int gapMs = 0);
} // namespace ondtest
