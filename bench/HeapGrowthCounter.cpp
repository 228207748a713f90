/*
 * Replaces malloc, calloc and realloc with wrappers that forward to glibc and add requested bytes
 * to a per-thread total while a ScopedHeapGrowth lives on that thread; each scope reports the
 * growth since it began.
 */
#include "HeapGrowthCounter.h"

#include <malloc.h>

// glibc's own allocator, which these wrappers forward to.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void __libc_free (void*);

namespace
{
thread_local std::size_t grown = 0;
// A depth count, so nested scopes keep counting until the outermost ends.
thread_local int counting = 0;
} // namespace

extern "C" void* malloc (std::size_t size)
{
    if (counting > 0)
        grown += size;

    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t n, std::size_t size)
{
    if (counting > 0)
        grown += n * size;

    return __libc_calloc (n, size);
}

extern "C" void* realloc (void* p, std::size_t size)
{
    if (counting > 0)
    {
        const auto before = p != nullptr ? malloc_usable_size (p) : 0;
        // Only growth past the block's usable size counts: a 24-byte usable block grown to 100
        // adds 76; shrinking adds 0.
        grown += size > before ? size - before : 0;
    }

    return __libc_realloc (p, size);
}

extern "C" void free (void* p)
{
    __libc_free (p);
}

namespace ondbench
{
ScopedHeapGrowth::ScopedHeapGrowth() : start (grown) { ++counting; }
ScopedHeapGrowth::~ScopedHeapGrowth() { --counting; }
std::size_t ScopedHeapGrowth::bytes() const { return grown - start; }
} // namespace ondbench
