#include "BlockPrefault.h"

#include <algorithm>
#include <cstdint>

#include <sys/mman.h>

namespace ond
{
namespace
{
constexpr std::uintptr_t page = 4096;
constexpr size_t step = (size_t) 16 << 20;     // what the helper maps at once
constexpr size_t sharedFrom = (size_t) 64 << 20; // smaller blocks are mapped by the caller alone

/** Maps in the whole pages inside [begin, end). */
void populate (char* begin, char* end)
{
    const auto first = (reinterpret_cast<std::uintptr_t> (begin) + page - 1) & ~(page - 1);
    const auto last = reinterpret_cast<std::uintptr_t> (end) & ~(page - 1);

    if (last > first)
        madvise (reinterpret_cast<void*> (first), last - first, MADV_POPULATE_WRITE); // a hint: failure is harmless
}
} // namespace

BlockPrefault::BlockPrefault (char* blockData, size_t blockSize)
    : data (blockData), size (blockSize), mappedFrom (blockSize)
{
    if (size >= sharedFrom)
        helper = std::thread ([this] { mapBackwards(); });
}

BlockPrefault::~BlockPrefault()
{
    filledUpTo = size; // the helper stops at its next step

    if (helper.joinable())
        helper.join();
}

void BlockPrefault::ahead (size_t offset, size_t length)
{
    const auto end = std::min (offset + length, mappedFrom.load());

    if (end > offset)
        populate (data + offset, data + end);

    filledUpTo = std::max (filledUpTo.load(), offset + length);
}

void BlockPrefault::mapBackwards()
{
    for (auto end = size; end > filledUpTo.load();)
    {
        const auto begin = end > step ? std::max (end - step, filledUpTo.load()) : filledUpTo.load();
        populate (data + begin, data + end);
        mappedFrom = begin;
        end = begin;
    }
}
} // namespace ond
