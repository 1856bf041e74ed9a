#include "processor/PluginProcessor.h"

#include "frame/StateKeys.h"
#include "presets/Presets.h"

// A factory patch applied: program i is factory patch i. Applying one
// rebuilds the whole patch from the table, so nothing of the previous patch's
// knobs, cables or case contents survives.

void VelunkProcessor::applyPreset (int index)
{
    const auto& table = presets::factory();
    if (index < 0 || index >= (int) table.size())
        return;
    const auto& def = table[(size_t) index];

    resetAllParameters();
    applyParameterValues (def.params);

    installPresetCables ((int) def.layout);
    setCabinetForLayout ((int) def.layout);

    currentProgram = index;
    parameters.state.removeProperty (velunk::stateKeys::patchName, nullptr);
    parameters.state.removeProperty (velunk::stateKeys::patchIdea, nullptr);
    reanchorAnimation();
}

void VelunkProcessor::installPresetCables (int layout)
{
    // The graph refuses what it must (none of these in practice); the rest still go in.
    std::vector<velunk::Cable> list;
    for (const auto& c : presets::layoutCables (layout))
    {
        const auto source = indexForKey (c.sourceKey);
        const auto destination = indexForKey (c.destinationKey);
        if (source >= 0 && destination >= 0)
            list.push_back ({ source, c.sourcePort, destination, c.destinationPort });
    }
    replaceCables (std::move (list));

    writeCablesToState();
    notifyPatchChanged();
}

void VelunkProcessor::setCabinetForLayout (int layout)
{
    const auto* list = presets::layoutCaseList (layout);
    if (list == nullptr)
        return;

    ensureCabinetDefaults();
    parameters.state.getOrCreateChildWithName (velunk::stateKeys::cabinet, nullptr)
        .setProperty (velunk::stateKeys::caseModules, juce::String (list), nullptr);
    refreshPlacedHints();
    notifyCabinetChanged();
}
