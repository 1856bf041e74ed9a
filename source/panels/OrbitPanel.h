#pragma once

#include "modules/Orbit.h"
#include "panels/Led.h"
#include "panels/PanelBuilder.h"

#include <array>

namespace velunk
{

// The face of an Orbit: rate, glide and stage count, RUN and QUANT, root and
// scale, its three jacks, and the twelve stages on a circle, each a knob with
// a lamp outside it that lights while the stage plays.
class OrbitPanel : public TablePanel
{
public:
    static constexpr int numStages = Orbit::numStages;

    OrbitPanel (juce::AudioProcessorValueTreeState& parameters, PanelHost& host, int graphIndex,
                const juce::String& key, const juce::String& headerTag);
    ~OrbitPanel() override;

    void paintPanel (juce::Graphics& g) override;

    // Lights the lamp of stage `step` (0 for stage 1) and darkens the others.
    void setActiveStep (int step);

    // Where stage n (1 to 12) stands: its knob, its lamp and its number.
    static juce::Rectangle<int> stageKnobBounds (int n);
    static juce::Rectangle<int> stageLampBounds (int n);
    static juce::Rectangle<int> stageNumberBounds (int n);

    static void feed (PanelBase& panel, const Module& module);

    std::array<Led, numStages> stageLamps;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrbitPanel)
};

} // namespace velunk
