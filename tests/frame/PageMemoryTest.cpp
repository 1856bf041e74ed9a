#include <frame/PageMemory.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
using velunk::hugePageBytes;
using velunk::PageMemory;

bool allZero (const PageMemory& memory)
{
    return std::all_of (memory.data(), memory.data() + memory.size(), [] (float x) { return x == 0.0f; });
}

// Blocks are handed out again once given back (a module prepared again at the
// same or another block size): each must read as zero however the one before
// it at those addresses was written.
TEST (PageMemory, EveryBlockReadsAsZeroEvenWhereAnEarlierOneWasWritten)
{
    const size_t sizes[] = { 1, 512, 1024, 5 * 512, 12 * 512, 40000, 512 };
    for (int round = 0; round < 3; ++round)
    {
        for (const auto size : sizes)
        {
            PageMemory memory (size);
            ASSERT_NE (memory.data(), nullptr);
            ASSERT_EQ (memory.size(), size);
            EXPECT_TRUE (allZero (memory)) << size << " round " << round;
            std::fill_n (memory.data(), size, 1.5f);
        }
    }
}

// Many blocks alive at once, some given back and others taken meanwhile, as
// the pool's modules are prepared: no two share a sample.
TEST (PageMemory, LiveBlocksNeverShareASample)
{
    std::vector<PageMemory> blocks;
    for (int i = 0; i < 300; ++i)
        blocks.emplace_back ((size_t) (1 + i % 7) * 512);

    auto mark = [&blocks]
    {
        for (size_t i = 0; i < blocks.size(); ++i)
            std::fill_n (blocks[i].data(), blocks[i].size(), (float) i);
    };
    auto check = [&blocks]
    {
        for (size_t i = 0; i < blocks.size(); ++i)
            for (size_t k = 0; k < blocks[i].size(); ++k)
                if (blocks[i].data()[k] != (float) i)
                    return false;
        return true;
    };

    mark();
    EXPECT_TRUE (check());

    for (size_t i = 0; i < blocks.size(); i += 2)
        blocks[i] = PageMemory();
    for (size_t i = 0; i < blocks.size(); i += 2)
    {
        blocks[i] = PageMemory ((size_t) (1 + i % 5) * 512);
        EXPECT_TRUE (allZero (blocks[i])) << i;
    }
    mark();
    EXPECT_TRUE (check());

    // A move hands the samples over and leaves nothing behind.
    PageMemory moved (std::move (blocks[3]));
    EXPECT_EQ (blocks[3].data(), nullptr);
    EXPECT_EQ (blocks[3].size(), 0u);
    EXPECT_EQ (moved.data()[0], 3.0f);
}

// Large blocks, beyond what one shared mapping holds, work the same way.
TEST (PageMemory, ABlockLargerThanTheSharedMappingsIsItsOwn)
{
    const size_t large = (size_t) 24 << 20; // floats: 96 MB
    PageMemory first (large);
    first.data()[0] = 1.0f;
    first.data()[large - 1] = 2.0f;
    PageMemory small (512);
    EXPECT_TRUE (allZero (small));
    first = PageMemory();
    PageMemory second (large);
    EXPECT_EQ (second.data()[0], 0.0f);
    EXPECT_EQ (second.data()[large - 1], 0.0f);
}
// A block of whole huge pages (2 MB) starts on one, so that the system can
// map it a huge page at a time; such blocks never overlap, read as zero when
// handed out again, and leave the other blocks' samples alone.
TEST (PageMemory, BlocksOfWholeHugePagesStartOnOne)
{
    const size_t floats = hugePageBytes / sizeof (float);

    PageMemory small (512);
    std::vector<PageMemory> blocks;
    for (const size_t pages : { size_t { 1 }, size_t { 2 }, size_t { 1 } })
        blocks.emplace_back (pages * floats);

    for (size_t i = 0; i < blocks.size(); ++i)
    {
        EXPECT_EQ ((uintptr_t) blocks[i].data() % hugePageBytes, 0u) << i;
        EXPECT_TRUE (allZero (blocks[i])) << i;
        std::fill_n (blocks[i].data(), blocks[i].size(), (float) (i + 1));
    }
    std::fill_n (small.data(), small.size(), 9.0f);

    blocks[0] = PageMemory();
    blocks[0] = PageMemory (floats);
    EXPECT_EQ ((uintptr_t) blocks[0].data() % hugePageBytes, 0u);
    EXPECT_TRUE (allZero (blocks[0]));

    for (size_t i = 1; i < blocks.size(); ++i)
        EXPECT_TRUE (std::all_of (blocks[i].data(), blocks[i].data() + blocks[i].size(),
                                  [i] (float x) { return x == (float) (i + 1); }))
            << i;
    EXPECT_TRUE (std::all_of (small.data(), small.data() + small.size(), [] (float x) { return x == 9.0f; }));
}
} // namespace
