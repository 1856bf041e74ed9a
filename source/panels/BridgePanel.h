#pragma once

#include "panels/Led.h"
#include "panels/PanelBuilder.h"

namespace velunk
{

// The face of the output module: level and pan for each of the four inputs,
// the master, and a meter lamp per side. One instance, so no tag.
class BridgePanel : public TablePanel
{
public:
    BridgePanel (juce::AudioProcessorValueTreeState& state, PanelHost& host, int moduleIndex);
    ~BridgePanel() override;

    static std::unique_ptr<PanelBase> create (const PanelArgs& args);
    // The meters follow the module's left and right output meters.
    static void feed (PanelBase& panel, const Module& module);

    Led meterL, meterR;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BridgePanel)
};

} // namespace velunk
