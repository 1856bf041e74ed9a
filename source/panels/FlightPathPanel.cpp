/*
 * Builds the two-lane sequencer panel from two PanelBuilders, one per lane, whose parameter keys
 * end in A and B. Each lane gets its control row from laneControls and its stage knobs and lamps
 * from laneStage, stamped numStages times across; the second lane sits rowPitch below the first.
 * Sections and legends are painted, not placed. Feeding moves each lane's lit stage to the
 * module's active step.
 */
#include "panels/FlightPathPanel.h"

#include "frame/ModuleKinds.h"
#include "frame/Ports.h"
#include "panels/LiveSetters.h"

namespace velunk
{

namespace
{
constexpr const ModuleKind& flightPath = kinds::get ("seq");
namespace in = ports::seq::in;
namespace out = ports::seq::out;

constexpr int rows = FlightPathPanel::numRows;
constexpr int pitch = FlightPathPanel::rowPitch;

// Each stage column shares the centre line 31 + 36 k: lamp, knob, number.
constexpr int stagePitch = 36;

struct LanePorts
{
    int clock, cv, pulse;
};

// Indexed by row: row 0 wires lane A's clock, CV and pulse jacks, and row 1 wires lane B's.
constexpr LanePorts lanePorts[rows] {
    { in::clkA, out::cvA, out::pulseA },
    { in::clkB, out::cvB, out::pulseB },
};

// The controls of row r, 192 r below the first.
constexpr std::array<PanelPiece, 10> laneControls (int r)
{
    const int d = pitch * r;
    return { {
        piece::knob (".rate", "RATE", 14, 58 + d, 58, 64),
        piece::knob (".glide", "GLIDE", 76, 58 + d, 58, 64),
        piece::knob (".steps", "STAGES", 138, 58 + d, 58, 64),
        piece::toggle (".run", "RUN", 206, 78 + d, 46, 22),
        // ROOT starts where the PULSE jack ends, so a press on it never
        // starts a cable; SCALE and QUANT give way by what that takes.
        piece::modeBox (".root", "", 380, 78 + d, 52, 22),
        piece::modeBox (".scale", "", 432, 78 + d, 108, 22),
        piece::toggle (".quant", "QUANT", 540, 78 + d, 48, 22),
        piece::input (lanePorts[r].clock, "CLK", 266, 68 + d),
        piece::output (lanePorts[r].cv, "CV", 306, 68 + d),
        piece::output (lanePorts[r].pulse, "PULSE", 346, 68 + d),
    } };
}

// Stamped once a stage: its knob, then its lamp.
constexpr std::array<PanelPiece, 2> laneStage (int r)
{
    const int d = pitch * r;
    // Stamped 36 pixels apart per stage. For stage 2, the knob starts at x 86 and the lamp at x
    // 93, and row 1 adds rowPitch to every y.
    return { { piece::miniKnob (".s#", 14, 152 + d, 34, 34), piece::lamp (0, 21, 130 + d, 20, 20) } };
}

const PanelSection sections[] = {
    { 8, 46, 584, 184, "SEQUENCE A" },
    { 8, 46 + pitch, 584, 184, "SEQUENCE B" },
};

const PanelLegend boxLegends[] = {
    { "ROOT", 380, 66, 52, 9, 7.0f, juce::Justification::centredLeft },
    { "SCALE", 432, 66, 108, 9, 7.0f, juce::Justification::centredLeft },
};

// One number legend per row, stamped across the stages at paint time.
const PanelLegend stageNumbers[rows][1] = {
    { { "#", 14, 190, 34, 8, 7.0f, juce::Justification::centred } },
    { { "#", 14, 190 + pitch, 34, 8, 7.0f, juce::Justification::centred } },
};
} // namespace

juce::String FlightPathPanel::laneOf (int row)
{
    // Row 0 gives "A" and row 1 gives "B"; a lane's key is the module key plus this letter.
    return juce::String::charToString ((juce::juce_wchar) ('A' + row));
}

FlightPathPanel::FlightPathPanel (juce::AudioProcessorValueTreeState& parameters, PanelHost& host, int graphIndex,
                                  const juce::String& key, const juce::String& headerTag)
    : PanelBase (flightPath.title, flightPath.subtitle, headerTag),
      laneA (*this, parameters, host, graphIndex, flightPath.code, key + laneOf (0)),
      laneB (*this, parameters, host, graphIndex, flightPath.code, key + laneOf (1))
{
    showBrand = false;
    // Index r must match the row passed to laneControls and laneStage, so that each lane's
    // controls land in its own band.
    PanelBuilder* lanes[rows] = { &laneA, &laneB };
    for (int r = 0; r < rows; ++r)
    {
        const auto controls = laneControls (r);
        const auto stage = laneStage (r);
        std::vector<Led*> lamps;
        // The stamped stage pieces take their lamps in stage order from this row's array.
        for (auto& lamp : stageLamps[(size_t) r])
            lamps.push_back (&lamp);

        lanes[r]->add (controls.data(), controls.size());
        // Repeated numStages times, 36 pixels across and 0 down.
        lanes[r]->add (stage.data(), stage.size(), lamps, { numStages, stagePitch, 0 });
    }
}

FlightPathPanel::~FlightPathPanel() = default;

void FlightPathPanel::resized()
{
    // Each builder lays out only its own lane's pieces.
    laneA.layout();
    laneB.layout();
}

void FlightPathPanel::paintPanel (juce::Graphics& g)
{
    paintSections (g, sections);
    // The ROOT and SCALE labels are painted once per row, rowPitch apart.
    paintLegends (g, boxLegends, { rows, 0, pitch });
    for (const auto& numbers : stageNumbers)
        paintLegends (g, numbers, { numStages, stagePitch, 0 });
}

void FlightPathPanel::setActiveStep (int row, int step)
{
    // Out-of-range rows are ignored; the step itself passes on to live::setActiveStep without a
    // check here.
    if (row >= 0 && row < numRows)
        live::setActiveStep (stageLamps[(size_t) row], step);
}

void FlightPathPanel::feed (PanelBase& panel, const Module& module)
{
    feedAs<FlightPathPanel, FlightPath> (panel, module,
                                         [] (FlightPathPanel& p, const FlightPath& m)
                                         {
                                             // Relaxed loads read each row's step on its own, with
                                             // no ordering between rows.
                                             for (int r = 0; r < numRows; ++r)
                                                 p.setActiveStep (r, m.activeStep[r].load (std::memory_order_relaxed));
                                         });
}

} // namespace velunk
