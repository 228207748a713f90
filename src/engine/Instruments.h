#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace ond
{
/** The instruments a take can be played with, in the order of the window's toggles. */
inline constexpr std::array<const char*, 8> kInstruments {
    "Acoustic Gtr", "Electric Gtr", "Piano", "E-Piano", "Drums", "Bass", "Strings", "Synth FX"
};

/** The name of instrument `index`, empty for any other index. */
inline juce::String instrumentName (int index)
{
    return index >= 0 && index < (int) kInstruments.size() ? juce::String (kInstruments[(size_t) index]) : juce::String();
}

/** The family of instrument `index` ("Guitar", "Piano", ...) as the account's plan names
    it, empty for any other index.
*/
inline juce::String instrumentFamily (int index)
{
    switch (index)
    {
        case 0: case 1: return "Guitar";
        case 2: case 3: return "Piano";
        case 4: return "Drums";
        case 5: return "Bass";
        case 6: return "Strings";
        case 7: return "Synth";
        default: return {};
    }
}
} // namespace ond
