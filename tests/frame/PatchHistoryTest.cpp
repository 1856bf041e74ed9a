/*
 * Exercises PatchHistory, which keeps compressed patch snapshots with a cursor for undo and redo.
 * pack and unpack turn a state into a zlib stream and back. beginChange and endChange record the
 * states before and after an edit. move steps the cursor, stores the present state at the old
 * position, and returns the unpacked state found there. The history keeps at most a hundred
 * entries.
 */
#include <frame/PatchHistory.h>

#include <gtest/gtest.h>

using velunk::PatchHistory;

namespace
{
// Copies the UTF-8 bytes without a terminator, so text() gives back exactly the same string.
juce::MemoryBlock state (const juce::String& text)
{
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::String text (const juce::MemoryBlock& b)
{
    return b.toString();
}
} // namespace

TEST (PatchHistory, SnapshotsAreZlibStreamsThatRoundTrip)
{
    auto big = state (juce::String::repeatedString ("<PARAM id=\"osc1.coarse\" value=\"261.63\"/>", 4000));
    auto packed = PatchHistory::pack (big);
    ASSERT_GE (packed.getSize(), 2u);
    EXPECT_EQ ((uint8_t) packed[0], 0x78); // zlib header, 32 KB window
    // In a zlib header the first two bytes, read as one big-endian 16-bit number, must be a
    // multiple of 31.
    EXPECT_EQ ((((uint8_t) packed[0] << 8) | (uint8_t) packed[1]) % 31, 0);
    EXPECT_LT (packed.getSize(), big.getSize() / 10);
    EXPECT_EQ (PatchHistory::unpack (packed), big);
}

TEST (PatchHistory, UndoRedoAndTheStateAtTheCursor)
{
    PatchHistory h;
    h.beginChange (state ("A"));
    h.endChange (state ("B"));
    EXPECT_EQ (h.entries.size(), 2u);
    EXPECT_EQ (h.cursor, 1);

    // Stepping back stores the present state (B with a knob turned) at the cursor.
    EXPECT_EQ (text (h.move (-1, state ("B'"))), "A");
    EXPECT_EQ (h.cursor, 0);
    // Already at the first entry, so move returns an empty block and the cursor stays at 0.
    EXPECT_TRUE (h.move (-1, state ("A")).isEmpty());
    EXPECT_EQ (text (h.move (+1, state ("A"))), "B'");

    // A change made after stepping back drops the redo tail.
    h.move (-1, state ("B'"));
    h.beginChange (state ("A2"));
    h.endChange (state ("C"));
    EXPECT_EQ (h.entries.size(), 2u);
    EXPECT_FALSE (h.canMove (+1));
    EXPECT_EQ (text (h.move (-1, state ("C"))), "A2");

    // A step of 2 from 0 passes the last entry, so nothing is returned.
    EXPECT_TRUE (h.move (2, state ("x")).isEmpty());
    EXPECT_EQ (h.cursor, 0);
}

TEST (PatchHistory, KeepsAtMostAHundredSnapshots)
{
    PatchHistory h;
    for (int i = 0; i < 150; ++i)
    {
        h.beginChange (state ("before " + juce::String (i)));
        h.endChange (state ("after " + juce::String (i)));
    }
    // After 150 changes the oldest entries are dropped, and the cursor stays on the newest one.
    EXPECT_EQ (h.entries.size(), 100u);
    EXPECT_EQ (h.cursor, 99);
    EXPECT_EQ (text (PatchHistory::unpack (h.entries.back())), "after 149");
}

TEST (PatchHistory, ASnapshotThatUnpacksToNothingLeavesTheCursor)
{
    PatchHistory h;
    h.beginChange (state ("A"));
    h.endChange (state ("B"));
    h.entries[0] = juce::MemoryBlock ("garbage", 7);
    // The damaged entry unpacks to nothing, so the cursor stays at 1, yet the present state was
    // still stored there.
    EXPECT_TRUE (h.move (-1, state ("B now")).isEmpty());
    EXPECT_EQ (h.cursor, 1);
    EXPECT_EQ (text (PatchHistory::unpack (h.entries[1])), "B now");
}
