#pragma once

#include <cstddef>

namespace ondtest
{
/** Counts every heap allocation of the current thread while it lives: operator new and also
    malloc, calloc and realloc, which JUCE's audio buffers use. Linking it in replaces the C
    allocator's entry points for the whole test program (so not in sanitizer builds, whose
    runtime replaces them itself: there it counts nothing). */
class ScopedHeapCounter
{
public:
    ScopedHeapCounter();
    ~ScopedHeapCounter();

    std::size_t count() const;

private:
    std::size_t start;
};
} // namespace ondtest
