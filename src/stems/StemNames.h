#pragma once

#include <juce_core/juce_core.h>

namespace ond
{
/** The stem name an instrument of the window is delivered under: "Acoustic Gtr" and
    "Electric Gtr" give "Guitar", "Piano" and "E-Piano" give "Keyboards", "Synth FX" gives
    "Synth"; an instrument no rule knows gives "Other". Any thread.
*/
juce::String instrumentToStem (const juce::String& instrument);

/** The names, in order of preference, under which the stem server's separation may
    deliver `instrument` (a name of the window's instrument list). Any thread.
*/
juce::StringArray separationCandidates (const juce::String& instrument);

/** The names, in order of preference, a Max-quality stem `stemName` is asked for and
    matched against; a name outside the known ones stands for itself. Any thread.
*/
juce::StringArray wantCandidates (const juce::String& stemName);

/** True when a delivered name serves a wanted one: equal ignoring case, or one contains
    the other ignoring case. The raw server text is compared. Any thread.
*/
bool stemNameServes (const juce::String& delivered, const juce::String& wanted);

/** The first of `delivered` that serves a candidate, trying candidates before names;
    empty when none does. Any thread.
*/
juce::String matchStemName (const juce::StringArray& candidates, const juce::StringArray& delivered);
} // namespace ond
