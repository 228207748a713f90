#pragma once

#include <juce_core/juce_core.h>

namespace ond
{
/** The stem name under which the stem server and the generation service deliver an
    instrument: "Guitar", "Keyboards", "Strings", "Bass", "Drums", "Synth", else "Other"
    (the first rule whose word the name holds, ignoring case). Any thread.
*/
juce::String instrumentToStem (const juce::String& instrument);
} // namespace ond
