#pragma once

#include "modules/FlightPath.h"
#include "panels/Led.h"
#include "panels/PanelBuilder.h"

#include <array>

namespace velunk
{

// The face of a Flight Path: one row per lane (A above, B 192 px below), each
// with rate, glide and stage count, RUN, root, scale and QUANT, the lane's
// clock input and its pitch and pulse outputs, and sixteen stage knobs under
// lamps that light while their stage plays. Each row binds its lane's
// parameters: the module key, the lane letter, then the suffix.
class FlightPathPanel : public PanelBase
{
public:
    static constexpr int numStages = FlightPath::numStages;
    static constexpr int numRows = 2;
    static constexpr int rowPitch = 192;

    FlightPathPanel (juce::AudioProcessorValueTreeState& parameters, PanelHost& host, int graphIndex,
                     const juce::String& key, const juce::String& headerTag);
    ~FlightPathPanel() override;

    void resized() override;
    void paintPanel (juce::Graphics& g) override;

    // Lights stage `step` (0 for stage 1) of row 0 (lane A) or 1 (lane B) and
    // darkens the row's others; other rows are ignored.
    void setActiveStep (int row, int step);

    // The lane letter of a row: "A" or "B".
    static juce::String laneOf (int row);

    static void feed (PanelBase& panel, const Module& module);

    std::array<std::array<Led, numStages>, numRows> stageLamps;

private:
    PanelBuilder laneA, laneB;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlightPathPanel)
};

} // namespace velunk
