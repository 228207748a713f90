#pragma once

#include "StackSampler.h"

#include <juce_core/juce_core.h>

namespace ondtest
{
/** Names the frames of a sampled stack, one per line, innermost first, leaving out the C
    library's frames and keeping at most `maxLines`.

    Frames of this executable are named by addr2line from its symbol table, which also
    knows the functions hidden from the dynamic symbol table (the plug-in's code is built
    with hidden visibility); frames of shared libraries by dladdr. A frame without a name
    shows as its object file and offset.
*/
juce::String describeStack (const StackFrames& frames, int maxLines = 12);
} // namespace ondtest
