#pragma once

#include "panels/Led.h"
#include "panels/PanelBuilder.h"
#include "modules/Bulkhead.h"

namespace velunk
{

// The four utility bays, one row each, 96 pixels apart: the bay's function
// box, its two knobs, its input, modulation input and output, and its lamp.
// Bays 1 and 2 carry control voltages and bays 3 and 4 audio, which the
// section labels say and the IN and OUT sockets show.
class BulkheadPanel : public TablePanel
{
public:
    BulkheadPanel (juce::AudioProcessorValueTreeState& state, PanelHost& host, int moduleIndex, const juce::String& key,
                   const juce::String& headerTag);
    ~BulkheadPanel() override;

    static void feed (PanelBase& panel, const Module& module);

    Led lamps[Bulkhead::numBays]; // index 0 = bay 1

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BulkheadPanel)
};

} // namespace velunk
