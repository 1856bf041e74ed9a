#pragma once

#include "panels/Led.h"
#include "panels/PanelBuilder.h"
#include "modules/Conflux.h"

namespace velunk
{

// The six-channel stereo mixer: a row per channel (input, level, pan, lamp),
// the pan voltage inputs, the preamp of channel 1 and the envelope output at
// the right, and the master, the outputs and their lamps at the foot.
class ConfluxPanel : public TablePanel
{
public:
    ConfluxPanel (juce::AudioProcessorValueTreeState& state, PanelHost& host, int moduleIndex, const juce::String& key,
                  const juce::String& headerTag);
    ~ConfluxPanel() override;

    static void feed (PanelBase& panel, const Module& module);

    Led channelLamps[Conflux::numChannels]; // index 0 = channel 1
    Led leftLamp, rightLamp;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConfluxPanel)
};

} // namespace velunk
