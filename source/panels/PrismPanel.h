#pragma once

#include "panels/Led.h"
#include "panels/PanelBuilder.h"
#include "panels/PanelRegistry.h"
#include "modules/Prism.h"

namespace velunk
{

// The face of the triple morphing filter: three equal channel strips, each
// with its four knobs, its lamp and its column of input, control and output
// jacks.
class PrismPanel : public PanelBase
{
public:
    PrismPanel (juce::AudioProcessorValueTreeState& state, CableHost& host, int moduleIndex,
               const juce::String& key, const juce::String& headerTag);
    ~PrismPanel() override;

    void resized() override;
    void paintPanel (juce::Graphics& g) override;

    static std::unique_ptr<PanelBase> create (const PanelArgs& args);
    static void feed (PanelBase& panel, const Module& module);

    Led leds[Prism::numChannels];   // index 0 = channel 1

private:
    PanelBuilder builder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PrismPanel)
};

} // namespace velunk
