#pragma once

#include "panels/Led.h"
#include "panels/PanelBuilder.h"
#include "modules/IrisGate.h"
#include "modules/ThrusterArray.h"

// The two four-channel panels: one strip per channel, 96 pixels apart, inputs
// at the left edge, knobs and mode box in the middle, lamp and output at the
// right.
namespace velunk
{

// The quad envelope. Each strip's PULSE button holds its channel's gate open
// in the module while it is down: the panel's only write into its module.
class ThrusterArrayPanel : public TablePanel
{
public:
    ThrusterArrayPanel (juce::AudioProcessorValueTreeState& state, PanelHost& host, int moduleIndex,
                        const juce::String& key, ThrusterArray& module, const juce::String& headerTag);
    ~ThrusterArrayPanel() override;

    // Made with the module the panel's PULSE buttons write into.
    static std::unique_ptr<PanelBase> create (const PanelArgs& args);
    static void feed (PanelBase& panel, const Module& module);

    Led leds[ThrusterArray::numChannels]; // index 0 = channel 1

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThrusterArrayPanel)
};

// The four low-pass gates.
class IrisGatePanel : public TablePanel
{
public:
    IrisGatePanel (juce::AudioProcessorValueTreeState& state, PanelHost& host, int moduleIndex, const juce::String& key,
                   const juce::String& headerTag);
    ~IrisGatePanel() override;

    static void feed (PanelBase& panel, const Module& module);

    Led leds[IrisGate::numChannels]; // index 0 = channel 1

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IrisGatePanel)
};

} // namespace velunk
