#pragma once

#include "panels/Led.h"
#include "panels/PanelBuilder.h"

namespace velunk
{

// The face of the noise and random-voltage module, in four sections that
// follow its groups of outputs: noise, smooth random, stepped random, held
// random. One jack for every port of the module.
class UncertaintyDrivePanel : public TablePanel
{
public:
    UncertaintyDrivePanel (juce::AudioProcessorValueTreeState& state, PanelHost& host, int moduleIndex,
                           const juce::String& key, const juce::String& headerTag);
    ~UncertaintyDrivePanel() override;

    static void feed (PanelBase& panel, const Module& module);

    Led led1, led2; // the two smooth random voltages

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UncertaintyDrivePanel)
};

} // namespace velunk
