#include "LiveInstanceIds.h"

#include "InstanceFiles.h"

#include <map>
#include <mutex>

namespace ond
{
namespace
{
struct Registry
{
    std::mutex lock;
    std::map<const void*, juce::String> held;

    bool heldByOther (const void* owner, const juce::String& id) const
    {
        for (const auto& [who, what] : held)
            if (who != owner && what == id)
                return true;

        return false;
    }
};

Registry& registry()
{
    static Registry r;
    return r;
}
} // namespace

juce::String LiveInstanceIds::claim (const void* owner, const juce::String& wanted)
{
    auto& r = registry();
    const std::lock_guard<std::mutex> guard (r.lock);

    auto id = wanted;

    while (id.isEmpty() || r.heldByOther (owner, id))
        id = makeInstanceId();

    r.held[owner] = id;
    return id;
}

void LiveInstanceIds::release (const void* owner)
{
    auto& r = registry();
    const std::lock_guard<std::mutex> guard (r.lock);
    r.held.erase (owner);
}
} // namespace ond
