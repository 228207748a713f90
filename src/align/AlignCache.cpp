/*
 * Gathers the rendered files of corrected align-cache entries so that clean-up keeps them.
 */
#include "AlignCache.h"

namespace ond::aligncache
{
juce::StringArray correctedFiles (const AlignCache& cache)
{
    juce::StringArray files;

    // A path shared by several entries is added once per entry.
    for (const auto& entry : cache)
        if (entry.second.isCorrected())
            for (const auto& path : { entry.second.aligned, entry.second.adjusted })
                if (path.isNotEmpty())
                    files.add (juce::File (path).getFullPathName());

    return files;
}
} // namespace ond::aligncache
