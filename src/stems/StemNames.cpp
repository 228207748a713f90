/*
 * Maps between instrument names, the stem names asked for and the names the stem server delivers.
 * It uses case-insensitive word and substring rules checked in a fixed order, so the first
 * matching rule decides.
 */
#include "StemNames.h"

namespace ond
{
namespace
{
bool holds (const juce::String& text, const char* word)
{
    return text.containsIgnoreCase (word);
}
} // namespace

juce::String instrumentToStem (const juce::String& instrument)
{
    // Rules run in order, so "Bass Synth" gives "Bass" and "Piano Strings" gives "Keyboards".
    if (holds (instrument, "Gtr") || holds (instrument, "Guitar")) return "Guitar";
    if (holds (instrument, "Piano")) return "Keyboards";
    if (holds (instrument, "Strings")) return "Strings";
    if (holds (instrument, "Bass")) return "Bass";
    if (holds (instrument, "Drums")) return "Drums";
    if (holds (instrument, "Synth")) return "Synth";
    return "Other";
}

juce::StringArray separationCandidates (const juce::String& instrument)
{
    if (holds (instrument, "Gtr") || holds (instrument, "Guitar")) return { "Guitar" };
    // The candidates are ordered best first. A piano falls back to "Synth" only when no
    // keyboard-like name was delivered.
    if (holds (instrument, "Piano")) return { "Piano", "Keyboards", "Keyboard", "Keys", "Synth" };
    if (holds (instrument, "Strings")) return { "Strings", "Synth", "Other" };
    if (holds (instrument, "Bass")) return { "Bass" };
    if (holds (instrument, "Drums")) return { "Drums" };
    if (holds (instrument, "Synth")) return { "Synth", "Other" };
    // Instruments no rule knows try "Other" first, then "Synth".
    return { "Other", "Synth" };
}

juce::StringArray wantCandidates (const juce::String& stemName)
{
    const auto is = [&stemName] (const char* name) { return stemName.equalsIgnoreCase (name); };

    if (is ("Guitar")) return { "Guitar" };
    if (is ("Keyboards")) return { "Keyboards", "Piano", "Keys", "Synth" };
    if (is ("Strings")) return { "Strings", "Synth", "Other" };
    if (is ("Bass")) return { "Bass" };
    if (is ("Drums")) return { "Drums" };
    if (is ("Synth")) return { "Synth", "Other" };
    // A name outside the known ones is matched only against itself.
    return { stemName };
}

bool stemNameServes (const juce::String& delivered, const juce::String& wanted)
{
    // An empty name would be contained in every wanted one.
    if (delivered.isEmpty() || wanted.isEmpty())
        return false;

    // Containment works in both directions. Delivered "Electric Guitar" serves "Guitar", and
    // delivered "Keyboard" serves "Keyboards".
    return delivered.equalsIgnoreCase (wanted) || delivered.containsIgnoreCase (wanted)
        || wanted.containsIgnoreCase (delivered);
}

juce::String matchStemName (const juce::StringArray& candidates, const juce::StringArray& delivered)
{
    // Candidate order outranks delivered order. With candidates Piano, Keyboards and delivered
    // names Keyboards, Piano, the result is "Piano".
    for (const auto& candidate : candidates)
        for (const auto& name : delivered)
            if (stemNameServes (name, candidate))
                return name;

    return {};
}
} // namespace ond
