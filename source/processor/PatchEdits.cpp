/*
 * Message-thread patch edits that change the graph or the case, then write the result into the
 * state tree and announce it. The add, move and remove cable edits persist only when the graph
 * reports a change. Removing a module from the case also drops every cable at its index. Clearing
 * the system empties the graph, the loop takes and the parameters, and leaves the case holding
 * only the MIDI and output modules.
 */
#include "processor/PluginProcessor.h"

#include "frame/StateKeys.h"

#include <algorithm>

// Edits that change the patch and persist at once: cable edits, removing a
// module from the case with its cables, and clearing the whole system.

void VelunkProcessor::addCableAndPersist (const velunk::Cable& c)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (graph.addCable (c))
    {
        writeCablesToState();
        notifyPatchChanged();
    }
}

bool VelunkProcessor::moveCableAndPersist (const velunk::Cable& from, const velunk::Cable& to)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const bool moved = graph.replaceCable (from, to);
    if (moved)
    {
        writeCablesToState();
        notifyPatchChanged();
    }
    return moved;
}

void VelunkProcessor::removeCableAndPersist (const velunk::Cable& c)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (graph.removeCable (c))
    {
        writeCablesToState();
        notifyPatchChanged();
    }
}

// Persists and notifies whether or not there was a cable at that jack to remove.
void VelunkProcessor::removeLastCableAtAndPersist (int module, int port, bool isInput)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (isInput)
        graph.removeLastCableInto (module, port);
    else
        graph.removeLastCableFrom (module, port);

    writeCablesToState();
    notifyPatchChanged();
}
void VelunkProcessor::removeFromCase (const juce::String& key)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto placements = getPlacements();
    // The size before erasing tells whether the key was placed at all; an unplaced key changes
    // nothing, not even the cables.
    const auto before = placements.size();
    placements.erase (std::remove_if (placements.begin(), placements.end(),
                                      [&key] (const auto& p) { return p.first == key; }),
                      placements.end());
    if (placements.size() == before)
        return;

    const int index = indexForKey (key);
    if (index >= 0)
    {
        auto cables = graph.copyCables();
        const auto kept = std::remove_if (cables.begin(), cables.end(),
                                          [index] (const velunk::Cable& c)
                                          { return c.srcModule == index || c.dstModule == index; });
        // Cables are rebuilt only when one touched the module: the graph is emptied under
        // editLock, then the remaining cables are added back one at a time.
        if (kept != cables.end())
        {
            cables.erase (kept, cables.end());
            {
                const juce::ScopedLock edit (graph.editLock);
                graph.commit ({});
            }
            for (const auto& c : cables)
                graph.addCable (c);
            writeCablesToState();
        }
    }

    writePlacements (placements);
    notifyPatchChanged();
}

void VelunkProcessor::clearSystem()
{
    JUCE_ASSERT_MESSAGE_THREAD

    {
        const juce::ScopedLock edit (graph.editLock);
        graph.commit ({});
    }

    for (auto* core : loopModules)
        if (core != nullptr)
            core->clearTake();

    resetAllParameters();

    // Prepares the modules again without a restart; before any prepareToPlay this does nothing.
    renewModules (false);

    writeCablesToState();
    ensureCabinetDefaults();
    // The case list is overwritten after the defaults are ensured, so only "midi" and "out" stay
    // placed.
    parameters.state.getChildWithName (velunk::stateKeys::cabinet)
        .setProperty (velunk::stateKeys::caseModules, "midi,out", nullptr);
    refreshPlacedHints();
    notifyCabinetChanged();
    reanchorAnimation();
    notifyPatchChanged();
}
