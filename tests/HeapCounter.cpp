/*
 * Counts each malloc, calloc and realloc call on the current thread while a ScopedHeapCounter
 * lives, by defining those three C functions for the whole program; free goes uncounted. Sanitizer
 * builds define none of them, so nothing counts there.
 */
#include "HeapCounter.h"

namespace
{
thread_local std::size_t heapCalls = 0;
thread_local int counting = 0;
} // namespace

#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
// The depth is per thread, so calls on other threads never count.
static void note()
{
    if (counting > 0)
        ++heapCalls;
}

// glibc's own allocator, which these wrappers forward to.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);

void* malloc (std::size_t size)
{
    note();
    return __libc_malloc (size);
}

void* calloc (std::size_t n, std::size_t size)
{
    note();
    return __libc_calloc (n, size);
}

void* realloc (void* p, std::size_t size)
{
    note();
    return __libc_realloc (p, size);
}
}
#endif

namespace ondtest
{
ScopedHeapCounter::ScopedHeapCounter() : start (heapCalls) { ++counting; }
ScopedHeapCounter::~ScopedHeapCounter() { --counting; }
std::size_t ScopedHeapCounter::count() const { return heapCalls - start; }
} // namespace ondtest
