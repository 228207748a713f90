#pragma once

#include <cstddef>

namespace ondbench
{
/** Counts the heap bytes the current thread obtains while it lives: every malloc and calloc
    in full, and what a realloc adds to a block. Frees are not subtracted, so the figure
    is an upper bound of the extra peak memory of the measured code. Links a malloc
    wrapper into the executable that uses it.
*/
class ScopedHeapGrowth
{
public:
    ScopedHeapGrowth();
    ~ScopedHeapGrowth();

    std::size_t bytes() const;

private:
    std::size_t start;
};
} // namespace ondbench
