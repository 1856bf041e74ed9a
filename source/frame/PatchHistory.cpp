/*
 * Keeps an undo history of whole plug-in states as compressed snapshots in a deque, with a cursor
 * marking the current one. beginChange and endChange bracket each recorded edit, and move steps
 * one place while saving the live state.
 */
#include "PatchHistory.h"

namespace velunk
{

juce::MemoryBlock PatchHistory::pack (const juce::MemoryBlock& state)
{
    juce::MemoryBlock packed;
    {
        juce::MemoryOutputStream out (packed, false);
        juce::GZIPCompressorOutputStream zip (out, 1); // zlib stream, 32 KB window
        zip.write (state.getData(), state.getSize());
        zip.flush();
    }
    return packed;
}

juce::MemoryBlock PatchHistory::unpack (const juce::MemoryBlock& snapshot)
{
    juce::MemoryBlock state;
    if (snapshot.isEmpty())
        return state;

    juce::MemoryInputStream in (snapshot, false);
    juce::GZIPDecompressorInputStream unzip (&in, false, juce::GZIPDecompressorInputStream::zlibFormat);
    juce::MemoryOutputStream out (state, false);
    out.writeFromInputStream (unzip, -1);
    out.flush();
    return state;
}

void PatchHistory::beginChange (const juce::MemoryBlock& before)
{
    if (entries.empty())
    {
        entries.push_back (pack (before));
        cursor = 0;
        return;
    }

    cursor = juce::jlimit (0, (int) entries.size() - 1, cursor);
    entries[(size_t) cursor] = pack (before);
    // Example: with entries A B C and cursor 1 after an undo, beginChange(X) leaves A X, and
    // endChange(Y) then makes A X Y with cursor 2.
    entries.erase (entries.begin() + cursor + 1, entries.end());
}

void PatchHistory::endChange (const juce::MemoryBlock& after)
{
    entries.push_back (pack (after));
    while ((int) entries.size() > maxEntries)
        entries.pop_front();
    cursor = (int) entries.size() - 1;
}

juce::MemoryBlock PatchHistory::move (int delta, const juce::MemoryBlock& current)
{
    if (! canMove (delta))
        return {};

    // Saving current first keeps unrecorded edits reachable when stepping back again; the cursor
    // moves only when the target unpacks to data.
    entries[(size_t) cursor] = pack (current);
    auto state = unpack (entries[(size_t) (cursor + delta)]);
    if (! state.isEmpty())
        cursor += delta;
    return state;
}

} // namespace velunk
