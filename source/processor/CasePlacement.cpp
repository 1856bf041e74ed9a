#include "processor/PluginProcessor.h"

#include "processor/CaseLayout.h"

namespace
{
const juce::Identifier cabinetId ("CABINET");
const juce::Identifier sizeId ("size");
const juce::Identifier modulesId ("modules");
} // namespace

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
    return (int) parameters.state.getChildWithName (cabinetId).getProperty (sizeId);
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
        const int index = indexForKey (key);
        if (index >= 0)
            indices.push_back (index);
    }
    graph.setPlacedHints (indices);
}
