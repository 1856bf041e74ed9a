#include "processor/PluginProcessor.h"

#include "frame/SafeXml.h"

// Recorded changes and steps through the patch history. Each snapshot is the
// state a host would take, and each change runs with the morph stopped
// around it.

void VelunkProcessor::performPatchChange (const std::function<void()>& change)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! change)
        return;

    juce::MemoryBlock before;
    getStateInformation (before);
    history.beginChange (before);

    loadWithMorphStopped (change);

    juce::MemoryBlock after;
    getStateInformation (after);
    history.endChange (after);
}

bool VelunkProcessor::stepPatchHistory (int delta)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! history.canMove (delta))
        return false;

    juce::MemoryBlock current;
    getStateInformation (current);

    const auto target = history.move (delta, current);
    if (target.isEmpty())
        return false;

    // A snapshot that no longer parses must not move the cursor or touch the
    // patch: step back to where we were and report failure.
    auto xml = velunk::safeXml::parseStateBlock (target.getData(),
                                                 (int) juce::jmin<size_t> (target.getSize(),
                                                                           (size_t) std::numeric_limits<int>::max()));
    if (xml == nullptr)
    {
        history.cursor -= delta;
        return false;
    }

    loadWithMorphStopped ([this, &xml] { loadStateFromXml (*xml); });
    return true;
}
