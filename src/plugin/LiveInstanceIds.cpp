#include "LiveInstanceIds.h"

#include "InstanceFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <map>
#include <mutex>

namespace ond
{
namespace
{
/** An exclusive flock on a folder, held until destroyed. */
class FolderLock
{
public:
    FolderLock() = default;
    FolderLock (FolderLock&& other) noexcept : fd (std::exchange (other.fd, -1)) {}
    FolderLock& operator= (FolderLock&& other) noexcept
    {
        std::swap (fd, other.fd);
        return *this;
    }
    ~FolderLock()
    {
        if (fd >= 0)
            ::close (fd); // closing the last descriptor releases the lock
    }

    enum class Result { locked, heldElsewhere, unavailable };

    /** Creates `folder` and locks it without waiting. */
    Result lock (const juce::File& folder)
    {
        if (! folder.createDirectory().wasOk())
            return Result::unavailable;

        const auto descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

        if (descriptor < 0)
            return Result::unavailable;

        if (::flock (descriptor, LOCK_EX | LOCK_NB) != 0)
        {
            const auto held = errno == EWOULDBLOCK;
            ::close (descriptor);
            return held ? Result::heldElsewhere : Result::unavailable;
        }

        fd = descriptor;
        return Result::locked;
    }

private:
    int fd = -1;
};

struct Holding
{
    juce::String id;
    FolderLock lock;
};

struct Registry
{
    std::mutex lock;
    std::map<const void*, Holding> held;

    bool heldByOther (const void* owner, const juce::String& id) const
    {
        for (const auto& [who, what] : held)
            if (who != owner && what.id == id)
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

juce::String LiveInstanceIds::claim (const void* owner, const juce::String& wanted, const juce::File& instancesFolder)
{
    auto& r = registry();
    const std::lock_guard<std::mutex> guard (r.lock);

    if (auto mine = r.held.find (owner); mine != r.held.end() && mine->second.id == wanted && wanted.isNotEmpty())
        return wanted; // restoring its own identifier: the lock is held already

    for (auto id = wanted;; id = makeInstanceId())
    {
        if (id.isEmpty() || r.heldByOther (owner, id))
            continue;

        // A folder that cannot be locked (a file system without locks) is still used: the
        // registry keeps this process's instances apart.
        FolderLock lock;

        if (lock.lock (instancesFolder.getChildFile (id)) == FolderLock::Result::heldElsewhere)
            continue;

        r.held[owner] = { id, std::move (lock) };
        return id;
    }
}

void LiveInstanceIds::release (const void* owner)
{
    auto& r = registry();
    const std::lock_guard<std::mutex> guard (r.lock);
    r.held.erase (owner);
}
} // namespace ond
