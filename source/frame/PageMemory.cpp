#include "PageMemory.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <new>
#include <utility>

#if JUCE_WINDOWS
 #include <windows.h>
#else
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
} // namespace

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
    void* memory = mmap (nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        throw std::bad_alloc();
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
    munmap (floats, bytes);
   #endif
    floats = nullptr;
    count = 0;
    bytes = 0;
}

void PageMemory::touch() noexcept
{
    mapForWriting (floats, count);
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
    // The whole pages inside the range in one call; the two partial pages at
    // its ends, which other data may share, by a write of their own.
    const auto wholeBegin = (begin + page - 1) & ~(page - 1);
    const auto wholeEnd = end & ~(page - 1);
    if (wholeEnd > wholeBegin && madvise ((void*) wholeBegin, wholeEnd - wholeBegin, MADV_POPULATE_WRITE) == 0)
    {
        touchRange (data, reinterpret_cast<float*> (juce::jmin (wholeBegin, end)));
        touchRange (reinterpret_cast<float*> (juce::jmax (wholeEnd, begin)), data + count);
        return;
    }
   #endif

    // Older systems, and ranges within one page: a write to each page.
    touchRange (data, data + count);
}

} // namespace velunk
