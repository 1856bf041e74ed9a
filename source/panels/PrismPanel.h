#pragma once

#include "modules/Prism.h"
#include "panels/Led.h"
#include "panels/PanelBuilder.h"

namespace velunk
{

// The face of the triple morphing filter: three equal channel strips, each
// with its four knobs, its lamp and its column of input, control and output
// jacks. Lamp n follows channel n's lamp level.
class PrismPanel : public TablePanel
{
public:
    PrismPanel (juce::AudioProcessorValueTreeState& state, PanelHost& host, int moduleIndex, const juce::String& key,
                const juce::String& headerTag);
    ~PrismPanel() override;

    static void feed (PanelBase& panel, const Module& module);

    Led leds[Prism::numChannels]; // index 0 = channel 1

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PrismPanel)
};

} // namespace velunk
