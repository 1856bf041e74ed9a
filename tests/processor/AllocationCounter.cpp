/*
 * Counts heap traffic per thread by replacing every global operator new and delete with versions
 * that feed thread-local counters. An AllocationWatch zeroes those counters and switches counting
 * on for its own thread only, and its destructor switches it off again. Each allocation goes
 * through allocate(), which reports to allocationSeen() while watching and then takes memory from
 * malloc or aligned_alloc; every delete form ends in release(), which counts a free and calls
 * std::free. All watches on one thread share the same counters, so constructing a watch starts
 * them again from zero. In sanitizer builds none of the operators are compiled and nothing is
 * counted.
 */
#include "processor/AllocationCounter.h"

#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC marks sanitizer builds with these macros; those builds keep the runtime's operators.
#define VELUNK_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
// Clang reports sanitizers only through __has_feature, so it is checked here as well.
#define VELUNK_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef VELUNK_COUNT_ALLOCATIONS
#define VELUNK_COUNT_ALLOCATIONS 1
#endif

namespace
{
// Constant-initialised and trivially destroyed: touching them never allocates.
thread_local bool watching = false;
// Counters for the current watch; thread_local, so allocations on other threads never touch them.
thread_local std::size_t allocationCount = 0;
thread_local std::size_t freeCount = 0;
// Recorded when allocationCount goes from 0 to 1: allocations of 24 and then 8 bytes leave 24.
thread_local std::size_t firstSize = 0;
thread_local std::size_t heldCount = 0;
// Set only by the watch constructor; null means nothing is counted as held.
thread_local bool (*heldProbe)() noexcept = nullptr;
} // namespace

namespace velunk::testing
{

bool allocationCountingAvailable() noexcept
{
    // True only when the replacement operators below are part of the build.
    return VELUNK_COUNT_ALLOCATIONS != 0;
}

AllocationWatch::AllocationWatch() noexcept : AllocationWatch (nullptr) {}

// Counters are cleared before watching is set, so the zeroed values are what the first counted
// allocation sees.
AllocationWatch::AllocationWatch (bool (*held)() noexcept) noexcept
{
    allocationCount = 0;
    freeCount = 0;
    firstSize = 0;
    heldCount = 0;
    heldProbe = held;
    watching = true;
}

AllocationWatch::~AllocationWatch()
{
    // Counting stops first, then the probe is dropped, so no later allocation on this thread calls
    // a probe whose owner is gone.
    watching = false;
    heldProbe = nullptr;
}

size_t AllocationWatch::allocationsWhileHeld() const noexcept
{
    return heldCount;
}

size_t AllocationWatch::allocations() const noexcept
{
    return allocationCount;
}
size_t AllocationWatch::frees() const noexcept
{
    return freeCount;
}
size_t AllocationWatch::firstAllocationSize() const noexcept
{
    return firstSize;
}

// noinline and the empty asm keep this a real call that a breakpoint can stop in.
__attribute__ ((noinline)) void allocationSeen (std::size_t size) noexcept
{
    if (allocationCount++ == 0)
        firstSize = size;
    // The probe runs inside operator new, so a probe that allocated would re-enter this function.
    if (heldProbe != nullptr && heldProbe())
        ++heldCount;
    asm volatile("" ::: "memory"); // keeps the call for a breakpoint
}

} // namespace velunk::testing

#if VELUNK_COUNT_ALLOCATIONS

namespace
{
void* allocate (std::size_t size, std::size_t alignment) noexcept
{
    // Counted with the size as asked, before zero becomes 1, so a first allocation of 0 bytes
    // leaves firstSize at 0, the same as no allocation.
    if (watching)
        velunk::testing::allocationSeen (size);

    // A zero-byte request still gets a distinct non-null block.
    if (size == 0)
        size = 1;

    // The plain forms pass alignment 0, so they always take this malloc path.
    if (alignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__)
        return std::malloc (size);

    // aligned_alloc wants a size that is a multiple of the alignment.
    const auto rounded = (size + alignment - 1) / alignment * alignment;
    // Guards against wrap-around: for a size near SIZE_MAX the rounded value wraps below size, and
    // null then leads to bad_alloc or nullptr. For size 100 and alignment 64 the rounding gives
    // 128.
    if (rounded < size)
        return nullptr;
    // Blocks from aligned_alloc may be released with std::free, which release() relies on.
    return std::aligned_alloc (alignment, rounded);
}

// The standard's throwing form: asks the new-handler for room until it has none.
void* allocateOrThrow (std::size_t size, std::size_t alignment)
{
    for (;;)
    {
        if (auto* p = allocate (size, alignment))
            return p;

        // Each retry calls allocate() again, so a watched allocation that needs the handler is
        // counted once per attempt.
        auto handler = std::get_new_handler();
        if (handler == nullptr)
            throw std::bad_alloc();
        // The handler may free memory, install another handler or throw; throwing leaves the loop.
        handler();
    }
}

void* allocateOrNull (std::size_t size, std::size_t alignment) noexcept
{
    // The nothrow forms share the handler loop; whatever it throws becomes a null result.
    try
    {
        return allocateOrThrow (size, alignment);
    }
    catch (...)
    {
        return nullptr;
    }
}

void release (void* p) noexcept
{
    // Deleting null is neither counted nor passed to free.
    if (p == nullptr)
        return;
    // Any free while watching counts, even of a block allocated before the watch began.
    if (watching)
        ++freeCount;
    std::free (p);
}

std::size_t alignOf (std::align_val_t a) noexcept
{
    return static_cast<std::size_t> (a);
}
} // namespace

// Every new form below passes its alignment through, 0 for the unaligned ones, and shares the same
// counting.
void* operator new (std::size_t size)
{
    return allocateOrThrow (size, 0);
}
void* operator new[] (std::size_t size)
{
    return allocateOrThrow (size, 0);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateOrNull (size, 0);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateOrNull (size, 0);
}

void* operator new (std::size_t size, std::align_val_t a)
{
    return allocateOrThrow (size, alignOf (a));
}
void* operator new[] (std::size_t size, std::align_val_t a)
{
    return allocateOrThrow (size, alignOf (a));
}
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateOrNull (size, alignOf (a));
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateOrNull (size, alignOf (a));
}

// Every delete form ignores size and alignment, since std::free needs neither.
void operator delete (void* p) noexcept
{
    release (p);
}
void operator delete[] (void* p) noexcept
{
    release (p);
}
void operator delete (void* p, const std::nothrow_t&) noexcept
{
    release (p);
}
void operator delete[] (void* p, const std::nothrow_t&) noexcept
{
    release (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    release (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    release (p);
}

void operator delete (void* p, std::align_val_t) noexcept
{
    release (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    release (p);
}
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    release (p);
}
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    release (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    release (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    release (p);
}

#endif
