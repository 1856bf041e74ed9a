/*
 * Keeps the case layout in a cabinet child of the parameter state tree, holding a case size and a
 * module-list string. Readers call ensureCabinetDefaults first, so the child and both properties
 * exist before being read. Placements come from parsing that string against the current size.
 * Writers change the tree, then notify listeners; placement writes also refresh the graph's placed
 * hints from the keys that resolve to a module index.
 */
#include "processor/PluginProcessor.h"

#include "frame/CaseLayout.h"
#include "frame/SafeXml.h"
#include "frame/StateKeys.h"

namespace
{
const juce::Identifier cabinetId (velunk::stateKeys::cabinet);
const juce::Identifier sizeId (velunk::stateKeys::caseSize);
const juce::Identifier modulesId (velunk::stateKeys::caseModules);
} // namespace

// Only missing pieces are created, so saved values are never overwritten.
void VelunkProcessor::ensureCabinetDefaults()
{
    auto cabinet = parameters.state.getChildWithName (cabinetId);
    if (! cabinet.isValid())
    {
        cabinet = juce::ValueTree (cabinetId);
        parameters.state.appendChild (cabinet, nullptr);
    }

    if (! cabinet.hasProperty (sizeId))
        cabinet.setProperty (sizeId, velunk::caseLayout::defaultSize, nullptr);
    if (! cabinet.hasProperty (modulesId))
        cabinet.setProperty (modulesId, velunk::caseLayout::defaultModules(), nullptr);
}

int VelunkProcessor::getCaseSize()
{
    ensureCabinetDefaults();
    // Read in 32 bits, wrapping, as the framework reads an int.
    const auto& size = parameters.state.getChildWithName (cabinetId).getProperty (sizeId);
    // A string-typed size, as a restored state may hold, is parsed; other variants are converted
    // directly.
    return size.isString() ? (int) (int32_t) (uint32_t) velunk::safeXml::readInteger (size.toString()) : (int) size;
}

int VelunkProcessor::moduleWidth (const juce::String& key)
{
    return velunk::caseLayout::moduleWidth (key);
}

std::vector<std::pair<juce::String, int>> VelunkProcessor::getPlacements()
{
    ensureCabinetDefaults();
    const int size = getCaseSize();
    const auto list = parameters.state.getChildWithName (cabinetId).getProperty (modulesId).toString();
    return velunk::caseLayout::resolve (list, size);
}

juce::StringArray VelunkProcessor::getPlacedModules()
{
    return velunk::caseLayout::keysOf (getPlacements());
}

void VelunkProcessor::refreshPlacedHints()
{
    std::vector<int> indices;
    for (const auto& key : getPlacedModules())
    {
        // Keys with no module index (negative) are left out of the hints.
        const int index = indexForKey (key);
        if (index >= 0)
            indices.push_back (index);
    }
    graph.setPlacedHints (indices);
}

void VelunkProcessor::setCaseSize (int size)
{
    JUCE_ASSERT_MESSAGE_THREAD

    ensureCabinetDefaults();
    parameters.state.getChildWithName (cabinetId).setProperty (sizeId, size, nullptr);
    notifyCabinetChanged();
}

void VelunkProcessor::writePlacements (const std::vector<std::pair<juce::String, int>>& placements)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto cabinet = parameters.state.getChildWithName (cabinetId);
    // No cabinet means nothing is written; callers reaching here through placeModuleAt already
    // have one, since getPlacements creates it.
    if (! cabinet.isValid())
        return;

    cabinet.setProperty (modulesId, velunk::caseLayout::format (placements), nullptr);
    refreshPlacedHints();
    notifyCabinetChanged();
}

void VelunkProcessor::placeModuleAt (const juce::String& key, int slot)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto placements = getPlacements();
    // Drops any existing entry for the key, so the module appears at most once in the list written
    // back.
    placements.erase (std::remove_if (placements.begin(), placements.end(),
                                      [&key] (const auto& p) { return p.first == key; }),
                      placements.end());

    const auto found = velunk::caseLayout::findSlotNear (placements, key, slot, getCaseSize());
    // With no slot found, nothing is written and the stored list, old position included, stays as
    // it was.
    if (! found.has_value())
        return;

    placements.emplace_back (key, *found);
    writePlacements (placements);
}
