#pragma once

#include "AlignState.h"

#include <map>

namespace ond
{
/** Every alignment made in one part, by stem key. */
using AlignCache = std::map<juce::String, AlignState>;

/** The align cache's key and its saved form. Any thread (pure functions on values). */
namespace aligncache
{
/** The stem key: version index, "|", "L" for a locally separated stem or "S" for a
    Max-quality one, "|", the instrument name; for example 0|L|Drums. */
juce::String keyOf (int version, const juce::String& instrument, bool local);

/** The cache as the project state keeps it: parallel lists in key order, the five numbers of
    an entry (startSec, lenSec, leadSec, shiftMs, stretch) with six decimals joined by "|". */
struct Lists
{
    juce::StringArray keys, aligned, adjusted, source, nums;
};

Lists toLists (const AlignCache& cache);

/** Entry i takes the i-th entry of each list (empty when a list is shorter); numbers with
    fewer than five tokens read as 0, 0, 0, 0, 1. */
AlignCache fromLists (const Lists& lists);

/** Full paths of the aligned and adjusted files of the entries that carry a user correction:
    the renders that the clean-up of transient files keeps. */
juce::StringArray correctedFiles (const AlignCache& cache);
} // namespace aligncache
} // namespace ond
