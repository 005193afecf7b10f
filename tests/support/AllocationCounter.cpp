/*
 * Replaces the C allocation functions and the global operator new and delete so that each
 * allocation made while the calling thread's countingAllocations flag is set adds one to
 * allocationsWhileCounting, then passes the request to glibc's own __libc_ entry points. Because
 * operator new goes through the replaced malloc, each new counts exactly once; frees are never
 * counted.
 */
#include "AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <new>

// One flag per thread, so only threads that switch it on are counted; the shared total is atomic
// because any counting thread may add to it.
thread_local bool countingAllocations = false;
std::atomic<int> allocationsWhileCounting { 0 };

namespace
{
void noteAllocation() noexcept
{
    if (countingAllocations)
        allocationsWhileCounting.fetch_add (1);
}
} // namespace

// JUCE's buffers and strings allocate with malloc, C++ containers with operator new: both
// are counted.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);

// Calling the __libc_ functions rather than malloc itself keeps these replacements from recursing
// into themselves.
void* malloc (std::size_t size) { noteAllocation(); return __libc_malloc (size); }
void* calloc (std::size_t count, std::size_t size) { noteAllocation(); return __libc_calloc (count, size); }
void* realloc (void* p, std::size_t size) { noteAllocation(); return __libc_realloc (p, size); }
void* aligned_alloc (std::size_t alignment, std::size_t size) { noteAllocation(); return __libc_memalign (alignment, size); }
int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    noteAllocation();
    *result = __libc_memalign (alignment, size);
    // Follows the posix_memalign convention of returning 0 on success and ENOMEM on failure rather
    // than setting errno.
    return *result != nullptr ? 0 : ENOMEM;
}
}

namespace
{
void* allocate (std::size_t size)
{
    // A zero size becomes 1 so that new still returns a distinct non-null pointer; a null from
    // malloc becomes std::bad_alloc.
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
