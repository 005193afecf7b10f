#pragma once

#include <atomic>

// Counts heap allocations, malloc and operator new alike, made by threads that ask for it.
// The program that links AllocationCounter.cpp has its allocator interposed for that (glibc
// lets a program do so); threads that do not count pay one thread-local test per allocation.

/** Whether the calling thread's allocations are counted now. */
extern thread_local bool countingAllocations;
/** The allocations counted so far, by any thread while it counted. */
extern std::atomic<int> allocationsWhileCounting;

/** Counts the calling thread's allocations while it lives. */
class CountedAllocations
{
public:
    CountedAllocations() noexcept : before (allocationsWhileCounting.load()) { countingAllocations = true; }
    ~CountedAllocations() { countingAllocations = false; }

    /** Allocations since construction. */
    int count() const noexcept { return allocationsWhileCounting.load() - before; }

    CountedAllocations (const CountedAllocations&) = delete;
    CountedAllocations& operator= (const CountedAllocations&) = delete;

private:
    const int before;
};
