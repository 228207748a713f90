/*
 * Maps an instrument name to a stem name through an ordered table of words; the first word the
 * name contains, ignoring case, wins.
 */
#include "InstrumentStems.h"

namespace ond
{
juce::String instrumentToStem (const juce::String& instrument)
{
    struct Rule { const char* word; const char* stem; };
    static const Rule rules[] = { { "Gtr", "Guitar" },     { "Guitar", "Guitar" }, { "Piano", "Keyboards" },
                                  { "Strings", "Strings" }, { "Bass", "Bass" },     { "Drums", "Drums" },
                                  { "Synth", "Synth" } };

    // Table order settles overlaps: "Synth Bass" gives "Bass".
    for (const auto& rule : rules)
        if (instrument.containsIgnoreCase (rule.word))
            return rule.stem;

    return "Other";
}
} // namespace ond
