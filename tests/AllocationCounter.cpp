/*
 * Replaces the global operator new and delete so that each thread can count its own allocations
 * while a ScopedAllocationCounter lives. Counters nest, each raising the thread's counting depth
 * and measuring from the count at its creation.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local std::size_t allocations = 0;
thread_local int counting = 0;

void* allocate (std::size_t size)
{
    if (counting > 0)
        ++allocations;

    // Zero bytes still get a block, since malloc (0) may return null, which would throw here.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace ondtest
{
ScopedAllocationCounter::ScopedAllocationCounter() : start (allocations) { ++counting; }
ScopedAllocationCounter::~ScopedAllocationCounter() { --counting; }
std::size_t ScopedAllocationCounter::count() const { return allocations - start; }
} // namespace ondtest
