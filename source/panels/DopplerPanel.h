#pragma once

#include "panels/Led.h"
#include "panels/PanelBuilder.h"

namespace velunk
{

// The face of the frequency shifter: one large SHIFT knob above the signal
// section, whose lamp shows the level of the upward-shifted signal.
class DopplerPanel : public TablePanel
{
public:
    DopplerPanel (juce::AudioProcessorValueTreeState& state, PanelHost& host, int moduleIndex, const juce::String& key,
                  const juce::String& headerTag);
    ~DopplerPanel() override;

    static void feed (PanelBase& panel, const Module& module);

    Led led;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DopplerPanel)
};

} // namespace velunk
