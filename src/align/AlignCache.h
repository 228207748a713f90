#pragma once

#include "AlignState.h"

#include <map>

namespace ond
{
/** Every alignment made in one part, by stem key (stemKey). */
using AlignCache = std::map<juce::String, AlignState>;

/** The align cache's key and what it keeps. Any thread (pure functions on values). */
namespace aligncache
{
/** Full paths of the aligned and adjusted files of the entries that carry a user correction:
    the renders that the clean-up of transient files keeps. */
juce::StringArray correctedFiles (const AlignCache& cache);
} // namespace aligncache
} // namespace ond
