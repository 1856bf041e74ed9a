#pragma once

#include <cstddef>

// Counts the heap allocations and frees that one thread makes while an
// AllocationWatch lives on it. The test binary replaces the global operator
// new and delete (AllocationCounter.cpp) to do the counting; apart from that
// they behave as the standard ones.
//
// Sanitizer builds keep the runtime's own operators (they carry its checks),
// so there nothing is counted and allocationCountingAvailable() answers false.
namespace velunk::testing
{

bool allocationCountingAvailable() noexcept;

class AllocationWatch
{
public:
    AllocationWatch() noexcept;
    // Each allocation seen also asks `held` and is counted apart when it
    // answers true: what a thread allocates while it holds a lock, say.
    // `held` must not allocate.
    explicit AllocationWatch (bool (*held)() noexcept) noexcept;
    ~AllocationWatch();

    size_t allocations() const noexcept;
    size_t frees() const noexcept;
    // Size of the first allocation seen, 0 if none.
    size_t firstAllocationSize() const noexcept;
    // Those allocations during which `held` answered true.
    size_t allocationsWhileHeld() const noexcept;

    AllocationWatch (const AllocationWatch&) = delete;
    AllocationWatch& operator= (const AllocationWatch&) = delete;
};

// Called for every counted allocation; a debugger breakpoint here shows
// where an allocation on a watched thread comes from.
void allocationSeen (std::size_t size) noexcept;

} // namespace velunk::testing
