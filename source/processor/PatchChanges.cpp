#include "processor/PluginProcessor.h"

#include "processor/Morpher.h"
#include "frame/SafeXml.h"

// Recorded changes, history steps, change notifications and the cable edits
// that persist at once.

void VelunkProcessor::performPatchChange (const std::function<void()>& change)
{
    if (! change)
        return;

    juce::MemoryBlock before;
    getStateInformation (before);
    history.beginChange (before);

    stopPatchMorph();
    change();
    stopPatchMorph();

    juce::MemoryBlock after;
    getStateInformation (after);
    history.endChange (after);
}

bool VelunkProcessor::stepPatchHistory (int delta)
{
    if (! history.canMove (delta))
        return false;

    juce::MemoryBlock current;
    getStateInformation (current);

    const auto target = history.move (delta, current);
    if (target.isEmpty())
        return false;

    // A snapshot that no longer parses must not move the cursor or touch the
    // patch: step back to where we were and report failure.
    auto xml = velunk::safeXml::parseStateBlock (target.getData(), (int) juce::jmin<size_t> (target.getSize(), (size_t) std::numeric_limits<int>::max()));
    if (xml == nullptr)
    {
        history.cursor -= delta;
        return false;
    }

    stopPatchMorph();
    loadStateFromXml (*xml);
    stopPatchMorph();
    return true;
}

void VelunkProcessor::stopPatchMorph()
{
    if (morpher == nullptr)
        return;

    morpher->running = false;
    morpher->from.clear();
    morpher->to.clear();
    if (prgModules[0] != nullptr)
        morpher->lastSeen = prgModules[0]->changeCount.load();
}

void VelunkProcessor::notifyPatchChanged()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        if (onPatchChanged)
            onPatchChanged();
    }
    else
    {
        triggerAsyncUpdate();
    }
}

void VelunkProcessor::notifyCabinetChanged()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        if (onCabinetChanged)
            onCabinetChanged();
    }
    else
    {
        triggerAsyncUpdate();
    }
}

void VelunkProcessor::handleAsyncUpdate()
{
    if (onPatchChanged)
        onPatchChanged();
    if (onCabinetChanged)
        onCabinetChanged();
}

void VelunkProcessor::addCableAndPersist (const velunk::Cable& c)
{
    if (graph.addCable (c))
    {
        writeCablesToState();
        notifyPatchChanged();
    }
}

bool VelunkProcessor::moveCableAndPersist (const velunk::Cable& from, const velunk::Cable& to)
{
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
    if (graph.removeCable (c))
    {
        writeCablesToState();
        notifyPatchChanged();
    }
}

void VelunkProcessor::removeLastCableAtAndPersist (int module, int port, bool isInput)
{
    if (isInput)
        graph.removeLastCableInto (module, port);
    else
        graph.removeLastCableFrom (module, port);

    writeCablesToState();
    notifyPatchChanged();
}
