#pragma once

#include <juce_core/juce_core.h>

namespace ondtest
{
/** Plays the browser against the sign-in listener on 127.0.0.1:`port`: sends `segments`
    with `gapMs` between them and returns the whole answer.
*/
juce::String browse (int port, const juce::StringArray& segments, int gapMs = 0);

/** The first port from `from` to the end of the sign-in range that can be listened on now.
    Another program's connection (e.g. an outgoing one given a port of the range by the
    system) can hold a port for a minute after it closes; the listener skips such ports too.
*/
int firstFreeSignInPort (int from = 53680);

/** Listens on every port from `from` to `to` that is free, so the sign-in listener cannot. */
void takeSignInPorts (juce::OwnedArray<juce::StreamingSocket>& sockets, int from, int to);
} // namespace ondtest
