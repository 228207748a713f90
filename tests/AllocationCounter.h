#pragma once

#include <cstddef>

namespace ondtest
{
/** Counts the heap allocations made by the current thread while it lives. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    std::size_t count() const;

private:
    std::size_t start;
};
} // namespace ondtest
