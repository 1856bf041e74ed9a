#pragma once

#include <cstddef>

namespace velunk
{

// Floats in whole pages of their own, cut (except on Windows) from a few
// large mappings that all blocks share: they read as zero and take no
// physical memory until first written. The pool holds many modules that
// never run, and their buffers then cost neither memory nor the time to clear
// it. A block handed out again after another was given back reads as zero
// too; only on Linux does it also take no memory until written, elsewhere it
// is cleared by hand. A block of whole huge pages (2 MB on x86-64) starts on
// one, and the system may map it a huge page at a time. Move-only; an empty
// one holds nothing. Not for the audio thread: taking and giving back a block
// locks.
class PageMemory
{
public:
    PageMemory() = default;
    // Throws std::bad_alloc when the system refuses.
    explicit PageMemory (size_t floatCount);
    ~PageMemory();

    PageMemory (PageMemory&& other) noexcept;
    PageMemory& operator= (PageMemory&& other) noexcept;
    PageMemory (const PageMemory&) = delete;
    PageMemory& operator= (const PageMemory&) = delete;

    float* data() const noexcept { return floats; }
    size_t size() const noexcept { return count; }

    // Writes every page once with the value it holds, so that the system
    // maps it now rather than on a first write from the audio thread.
    void touch() noexcept;

private:
    void release() noexcept;

    float* floats = nullptr;
    size_t count = 0;
    size_t bytes = 0;
};

// Page memory that each preparation of its module gives a zeroed block anew.
// For a module that is running, the new block can be made ready ahead, off
// the audio thread, and mapped (stage): renew then swaps it in without a call
// to the system, so that the preparation fits in the short step a block waits
// for, and keeps the old block until releaseSpent, off the audio thread
// again, gives it back.
class RenewedPages
{
public:
    float* data() const noexcept { return current.data(); }
    size_t size() const noexcept { return current.size(); }
    void touch() noexcept { current.touch(); }

    // A zeroed, mapped block of floatCount floats for the next renew. Throws
    // std::bad_alloc when the system refuses.
    void stage (size_t floatCount);

    // A zeroed block of floatCount floats in place of the current one: the
    // staged block when it has that size, else a new one, the old one given
    // back first.
    void renew (size_t floatCount);

    // Gives back the block that renew replaced by a staged one.
    void releaseSpent() noexcept;

private:
    PageMemory current, staged, spent;
};

// Maps every page that [data, data + count) reaches and writes each once,
// without changing what they hold: so that later reads and writes from the
// audio thread take no page faults, the system's or a hypervisor's. The
// mapping in one call to the system where it can, rather than a fault per
// page. Only for memory nobody else writes meanwhile.
void mapForWriting (float* data, size_t count) noexcept;

// The size of a huge page where the system has them (x86-64, and the usual
// arm64 setting).
inline constexpr size_t hugePageBytes = (size_t) 2 << 20;

// A private mapping of bytes (whole huge pages) that starts on a huge page
// and is marked for them, so that the system may map it a huge page at a time
// rather than a page per fault; nullptr when the system refuses. Given back
// with munmap. Not on Windows.
void* mapHugePages (size_t bytes) noexcept;

} // namespace velunk
