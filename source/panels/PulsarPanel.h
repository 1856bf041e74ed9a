#pragma once

#include "panels/Led.h"
#include "panels/PanelBuilder.h"
#include "modules/Pulsar.h"

namespace velunk
{

// The clock with swing, two dividers and ratchets: the pendulum, the
// dividers and the ratchet in three sections, and four lamps for the tick,
// the two dividers and the ratchet (the tock has none).
class PulsarPanel : public TablePanel
{
public:
    PulsarPanel (juce::AudioProcessorValueTreeState& state, PanelHost& host, int moduleIndex, const juce::String& key,
                 const juce::String& headerTag);
    ~PulsarPanel() override;

    static void feed (PanelBase& panel, const Module& module);

    Led lamps[Pulsar::numLamps]; // tick, divider A, divider B, ratchet

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PulsarPanel)
};

} // namespace velunk
