#pragma once

#include <juce_core/juce_core.h>

#include <deque>

namespace velunk
{

// Back and forward through whole patches: zlib-compressed snapshots of the
// plug-in state taken around every recorded change, with a cursor on the one
// that stands for the current patch.
class PatchHistory
{
public:
    static constexpr int maxEntries = 100;

    static juce::MemoryBlock pack (const juce::MemoryBlock& state);
    static juce::MemoryBlock unpack (const juce::MemoryBlock& snapshot);

    // The state before a change replaces the snapshot at the cursor (so edits
    // made since the last change are kept) and drops the redo tail.
    void beginChange (const juce::MemoryBlock& before);

    // Appends the state after the change, dropping the oldest beyond the cap.
    void endChange (const juce::MemoryBlock& after);

    // Stores `current` at the cursor and returns the neighbouring state (the
    // uncompressed block), moving the cursor; an empty block when delta is not
    // ±1, the target is out of range or its snapshot unpacks to nothing.
    juce::MemoryBlock move (int delta, const juce::MemoryBlock& current);

    bool canMove (int delta) const noexcept
    {
        return (delta == 1 || delta == -1) && cursor + delta >= 0 && cursor + delta < (int) entries.size();
    }

    std::deque<juce::MemoryBlock> entries;
    int cursor = -1;
};

} // namespace velunk
