/*
 * Counts claims per full path in a registry shared by this object and every claim it hands out,
 * all behind one mutex. A claim adds one to its path's count and returns a shared_ptr whose
 * deleter takes one off and erases the entry at zero. The queries and the guarded delete read the
 * same map under the same lock.
 */
#include "RendersInFlight.h"

namespace ond
{
RendersInFlight::RendersInFlight() : registry (std::make_shared<Registry>()) {}

RendersInFlight::Claim RendersInFlight::claim (const juce::File& file)
{
    const auto path = file.getFullPathName();
    {
        const std::lock_guard<std::mutex> hold (registry->lock);
        // A count, not a flag: two renders of the same path keep it claimed until both claims end.
        ++registry->claims[path];
    }

    // The claim keeps the registry alive, so it may end after this object.
    return Claim (nullptr, [reg = registry, path] (const void*)
    {
        const std::lock_guard<std::mutex> hold (reg->lock);
        if (auto it = reg->claims.find (path); it != reg->claims.end() && --it->second <= 0)
            reg->claims.erase (it);
    });
}

bool RendersInFlight::isClaimed (const juce::File& file) const
{
    const std::lock_guard<std::mutex> hold (registry->lock);
    return registry->claims.count (file.getFullPathName()) > 0;
}

juce::Array<juce::File> RendersInFlight::claimedFiles() const
{
    const std::lock_guard<std::mutex> hold (registry->lock);
    juce::Array<juce::File> files;

    for (const auto& [path, count] : registry->claims)
        files.add (juce::File (path));

    return files;
}

bool RendersInFlight::deleteUnlessClaimed (const juce::File& file)
{
    const std::lock_guard<std::mutex> hold (registry->lock);
    return registry->claims.count (file.getFullPathName()) == 0 && file.deleteFile();
}
} // namespace ond
