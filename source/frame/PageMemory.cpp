#include "PageMemory.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#if JUCE_WINDOWS
#include <windows.h>
#else
#include <mutex>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>
#endif

namespace velunk
{

namespace
{
size_t pageSize() noexcept
{
#if JUCE_WINDOWS
    SYSTEM_INFO info;
    GetSystemInfo (&info);
    return (size_t) info.dwPageSize;
#else
    const auto size = sysconf (_SC_PAGESIZE);
    return size > 0 ? (size_t) size : 4096;
#endif
}

#if ! JUCE_WINDOWS
// Blocks of whole pages cut from a few large mappings rather than mapped one
// by one: the pool gives every module a block, and a mapping and an unmapping
// each cost a call to the system (an unmapping also a flush of the address
// cache), hundreds of times per processor. A block given back is handed out
// again only once it reads as zero (zeroAgain); a mapping goes back to the
// system once none of its blocks is in use.
class PageArena
{
public:
    // Never destroyed: a block may be given back during static destruction.
    static PageArena& instance()
    {
        static auto* arena = new PageArena();
        return *arena;
    }

    // Throws std::bad_alloc when the system refuses.
    void* take (size_t bytes)
    {
        const std::lock_guard<std::mutex> hold (mutex);
        const bool huge = bytes % hugePageBytes == 0;

        // A block given back of the same size first: a module prepared again.
        for (size_t i = 0; i < spare.size(); ++i)
        {
            const auto block = spare[i];
            if (block.bytes != bytes)
                continue;
            spare[i] = spare.back();
            spare.pop_back();
            if (! zeroAgain (block.start, bytes))
                break; // not reused: it stays given back until its mapping goes
            ++regionOf (block.start)->live;
            return block.start;
        }

        for (auto& region : regions)
        {
            if (region.huge == huge && region.size - region.used >= bytes)
            {
                auto* start = region.base + region.used;
                region.used += bytes;
                ++region.live;
                return start;
            }
        }

        const auto size = juce::jmax (regionBytes, bytes);
        // Blocks of whole huge pages, each starting on one: a delay line's
        // megabytes are then mapped with a fault or two rather than one per
        // page when its module joins the patch, and no other block shares
        // its huge pages.
        void* memory = huge ? mapHugePages (size)
                            : mmap (nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == nullptr || memory == MAP_FAILED)
            throw std::bad_alloc();
        if (! huge)
        {
#if defined(MADV_NOHUGEPAGE)
            // Pages of the usual size, as separate small mappings had: a system
            // that backs large mappings with huge pages would otherwise map a
            // whole huge page of idle modules' blocks for one module's write.
            madvise (memory, size, MADV_NOHUGEPAGE);
#endif
        }
        try
        {
            regions.push_back ({ static_cast<char*> (memory), size, bytes, 1, huge });
        }
        catch (...)
        {
            munmap (memory, size);
            throw;
        }
        return memory;
    }

    void give (void* memory, size_t bytes) noexcept
    {
        const std::lock_guard<std::mutex> hold (mutex);

        auto* start = static_cast<char*> (memory);
        auto* region = regionOf (start);
        if (region == nullptr)
            return;

        if (--region->live == 0)
        {
            const auto first = region->base;
            const auto end = region->base + region->size;
            size_t kept = 0;
            for (const auto& block : spare)
                if (block.start < first || block.start >= end)
                    spare[kept++] = block;
            spare.resize (kept);
            munmap (region->base, region->size);
            *region = regions.back();
            regions.pop_back();
            return;
        }

        try
        {
            spare.push_back ({ start, bytes });
        }
        catch (...)
        {
            // Not recorded, so never handed out again: its pages go back to
            // the system now, its addresses with the rest of its mapping.
            madvise (start, bytes, MADV_DONTNEED);
        }
    }

private:
    struct Region
    {
        char* base;
        size_t size;
        size_t used;
        size_t live; // blocks handed out and not given back
        bool huge;   // cut into whole huge pages
    };

    struct Block
    {
        char* start;
        size_t bytes;
    };

    // Makes a block given back read as zero again, as a block never handed
    // out does. Linux guarantees it for private anonymous memory: once its
    // pages are dropped (MADV_DONTNEED) the next read of each maps a fresh
    // zero page, so the block also takes no memory again until written.
    // Elsewhere (macOS, the BSDs) that call may keep what the pages hold, so
    // the block is cleared by hand. False when the system refuses.
    static bool zeroAgain (char* start, size_t bytes) noexcept
    {
#if defined(__linux__)
        return madvise (start, bytes, MADV_DONTNEED) == 0;
#else
        std::memset (start, 0, bytes);
        return true;
#endif
    }

    Region* regionOf (const char* start) noexcept
    {
        for (auto& region : regions)
            if (start >= region.base && start < region.base + region.size)
                return &region;
        return nullptr;
    }

    // Large enough for the whole pool's port buffers at common block sizes.
    static constexpr size_t regionBytes = (size_t) 32 << 20;
    std::mutex mutex;
    std::vector<Region> regions;
    std::vector<Block> spare;
};
#endif
} // namespace

#if ! JUCE_WINDOWS
void* mapHugePages (size_t bytes) noexcept
{
    const auto mapped = bytes + hugePageBytes;
    void* memory = mmap (nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return nullptr;

    auto* raw = static_cast<char*> (memory);
    auto* base = reinterpret_cast<char*> (((uintptr_t) raw + hugePageBytes - 1) & ~(uintptr_t) (hugePageBytes - 1));
    if (base > raw)
        munmap (raw, (size_t) (base - raw));
    if (base + bytes < raw + mapped)
        munmap (base + bytes, (size_t) (raw + mapped - (base + bytes)));
#if defined(MADV_HUGEPAGE)
    madvise (base, bytes, MADV_HUGEPAGE);
#endif
    return base;
}
#endif

PageMemory::PageMemory (size_t floatCount)
{
    if (floatCount == 0)
        return;
    if (floatCount > (size_t) -1 / sizeof (float) / 2)
        throw std::bad_alloc();

    const auto page = pageSize();
    const auto wanted = floatCount * sizeof (float);
    const auto rounded = (wanted + page - 1) / page * page;

#if JUCE_WINDOWS
    void* memory = VirtualAlloc (nullptr, rounded, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (memory == nullptr)
        throw std::bad_alloc();
#else
    void* memory = PageArena::instance().take (rounded);
#endif

    floats = static_cast<float*> (memory);
    count = floatCount;
    bytes = rounded;
}

PageMemory::~PageMemory()
{
    release();
}

PageMemory::PageMemory (PageMemory&& other) noexcept
    : floats (std::exchange (other.floats, nullptr)),
      count (std::exchange (other.count, 0)),
      bytes (std::exchange (other.bytes, 0))
{
}

PageMemory& PageMemory::operator= (PageMemory&& other) noexcept
{
    if (this != &other)
    {
        release();
        floats = std::exchange (other.floats, nullptr);
        count = std::exchange (other.count, 0);
        bytes = std::exchange (other.bytes, 0);
    }
    return *this;
}

void PageMemory::release() noexcept
{
    if (floats == nullptr)
        return;
#if JUCE_WINDOWS
    VirtualFree (floats, 0, MEM_RELEASE);
#else
    PageArena::instance().give (floats, bytes);
#endif
    floats = nullptr;
    count = 0;
    bytes = 0;
}

void PageMemory::touch() noexcept
{
    mapForWriting (floats, count);
}

void RenewedPages::stage (size_t floatCount)
{
    staged = PageMemory();
    staged = PageMemory (floatCount);
    staged.touch();
}

void RenewedPages::renew (size_t floatCount)
{
    if (floatCount > 0 && staged.size() == floatCount)
    {
        // Nothing is given back here: spent is empty unless the last release was skipped.
        spent = std::move (current);
        current = std::move (staged);
        return;
    }

    // The old blocks go first, so that a new preparation never holds both.
    staged = PageMemory();
    current = PageMemory();
    current = PageMemory (floatCount);
}

void RenewedPages::releaseSpent() noexcept
{
    spent = PageMemory();
}

void mapForWriting (float* data, size_t count) noexcept
{
    if (data == nullptr || count == 0)
        return;

    const auto page = (uintptr_t) pageSize();
    const auto begin = (uintptr_t) data;
    const auto end = (uintptr_t) (data + count);

    // Writes the float at each page start within [from, to), and the first
    // and last, so that every page the range reaches is written once.
    auto touchRange = [page] (volatile float* first, volatile float* last)
    {
        if (first >= last)
            return;
        first[0] = first[0];
        for (auto p = ((uintptr_t) first + page) & ~(page - 1); p < (uintptr_t) last; p += page)
            *reinterpret_cast<volatile float*> (p) = *reinterpret_cast<volatile float*> (p);
        last[-1] = last[-1];
    };

#if defined(MADV_POPULATE_WRITE)
    // The whole pages inside the range mapped in one call rather than a fault
    // per page; the two partial pages at its ends, which other data may
    // share, are left to the writes below.
    const auto wholeBegin = (begin + page - 1) & ~(page - 1);
    const auto wholeEnd = end & ~(page - 1);
    if (wholeEnd > wholeBegin)
        madvise ((void*) wholeBegin, wholeEnd - wholeBegin, MADV_POPULATE_WRITE);
#else
    juce::ignoreUnused (begin, end);
#endif

    // A write to each page all the same: a page the system mapped without
    // writing it is not always backed yet. Under a hypervisor that backs its
    // guest's memory lazily, the first touch of such a page stops for the
    // host (microseconds a page, unseen by the guest's own fault count); the
    // write takes that stop here rather than in a block.
    touchRange (data, data + count);
}

} // namespace velunk
