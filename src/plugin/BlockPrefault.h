#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

namespace ond
{
/** Maps in the pages of a fresh block of memory before it is filled. The kernel provides a
    fresh page at its first write, one fault per 4 KiB, which for a state of hundreds of
    megabytes costs more than reading the files into it; asking for whole ranges at once
    (MADV_POPULATE_WRITE) costs much less. A large block is shared between two threads: a
    helper maps it in from its end backwards while the caller fills it from its start,
    mapping each range just before it fills it (ahead()), until the two meet.
    The thread that made the object, but for the helper it runs; a hint all along: when the
    kernel refuses, the pages come at their first write as before.
*/
class BlockPrefault
{
public:
    BlockPrefault (char* data, size_t size);

    /** Waits for the helper, if any. */
    ~BlockPrefault();

    /** Maps in [offset, offset + size) unless the helper did, before the caller fills it. */
    void ahead (size_t offset, size_t size);

private:
    void mapBackwards();

    char* const data;
    const size_t size;
    std::atomic<size_t> filledUpTo { 0 }; ///< the caller has mapped the block up to here
    std::atomic<size_t> mappedFrom;       ///< the helper has mapped the block from here on
    std::thread helper;
};
} // namespace ond
