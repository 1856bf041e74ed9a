#include "processor/PluginProcessor.h"

#include <set>

namespace
{
const juce::Identifier cabinetId ("CABINET");
const juce::Identifier sizeId ("size");
const juce::Identifier modulesId ("modules");

constexpr int defaultCaseSize = 24;
constexpr const char* defaultCaseList =
    "midi,osc1,osc2,osc3,envA,envB,lpgA,lpgB,fltA,spcA,dlyA,revA,souA,out,seq,kbd,rotA";

constexpr int slotsPerRow = 6;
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
        cabinet.setProperty (sizeId, defaultCaseSize, nullptr);
    if (! cabinet.hasProperty (modulesId))
        cabinet.setProperty (modulesId, defaultCaseList, nullptr);
}

int VelunkProcessor::getCaseSize()
{
    ensureCabinetDefaults();
    return (int) parameters.state.getChildWithName (cabinetId).getProperty (sizeId);
}

int VelunkProcessor::moduleWidth (const juce::String& key)
{
    for (auto* wide : { "seq", "kbd", "rot", "spc", "rtr", "loop" })
        if (key.startsWith (wide))
            return 2;
    return 1;
}

std::vector<std::pair<juce::String, int>> VelunkProcessor::getPlacements()
{
    ensureCabinetDefaults();
    const int size = getCaseSize();
    const auto list = parameters.state.getChildWithName (cabinetId).getProperty (modulesId).toString();

    // Occupied slots are kept as a set rather than a table of the case size,
    // so a hostile size costs nothing.
    std::set<juce::int64> taken;

    const auto fits = [&] (juce::int64 slot, int width)
    {
        if (slot < 0 || slot + width > size || (slot % slotsPerRow) + width > slotsPerRow)
            return false;
        for (int k = 0; k < width; ++k)
            if (taken.count (slot + k) != 0)
                return false;
        return true;
    };
    const auto occupy = [&] (juce::int64 slot, int width)
    {
        for (int k = 0; k < width; ++k)
            taken.insert (slot + k);
    };

    // Slots only ever fill up, so the first fitting slot for a width never
    // moves back: each search resumes where the last one of that width ended.
    juce::int64 searchFrom[3] = { 0, 0, 0 };

    std::vector<std::pair<juce::String, int>> placements;
    juce::StringArray items;
    items.addTokens (list, ",", "");

    for (const auto& rawItem : items)
    {
        const auto item = rawItem.trim();
        if (item.isEmpty())
            continue;

        const auto key = item.upToFirstOccurrenceOf ("@", false, false).trim();
        const int width = moduleWidth (key);

        if (item.containsChar ('@'))
        {
            const int slot = item.fromFirstOccurrenceOf ("@", false, false).getIntValue();
            if (slot >= 0 && (juce::int64) slot + width > size)
            {
                placements.emplace_back (key, slot);
                continue;
            }
            if (slot >= 0 && fits (slot, width))
            {
                occupy (slot, width);
                placements.emplace_back (key, slot);
                continue;
            }
        }

        if (width > size)
        {
            placements.emplace_back (key, size);
            continue;
        }

        int found = size;
        for (auto slot = searchFrom[width]; slot + width <= size; ++slot)
        {
            if (fits (slot, width))
            {
                occupy (slot, width);
                found = (int) slot;
                searchFrom[width] = slot;
                break;
            }
        }
        placements.emplace_back (key, found);
    }

    return placements;
}

juce::StringArray VelunkProcessor::getPlacedModules()
{
    juce::StringArray placed;
    for (const auto& placement : getPlacements())
        placed.add (placement.first);
    return placed;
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
