#include "panels/FlightPathPanel.h"

#include "frame/ModuleKinds.h"
#include "frame/Ports.h"
#include "panels/LiveSetters.h"

namespace velunk
{

namespace
{
constexpr const char* code = "seq";
const ModuleKind& kind = kinds::get (code);

// Each stage column shares the centre line 31 + 36 k: lamp, knob, number.
constexpr int stagePitch = 36;

struct LanePorts
{
    int clock, cv, pulse;
};

constexpr LanePorts lanePorts[FlightPathPanel::numRows] {
    { ports::seq::in::clkA, ports::seq::out::cvA, ports::seq::out::pulseA },
    { ports::seq::in::clkB, ports::seq::out::cvB, ports::seq::out::pulseB },
};

std::vector<WidgetRow> table (FlightPathPanel& panel)
{
    std::vector<WidgetRow> t;
    for (int r = 0; r < FlightPathPanel::numRows; ++r)
    {
        const int d = FlightPathPanel::rowPitch * r;
        const auto lane = FlightPathPanel::laneOf (r);
        const auto& p = lanePorts[r];
        for (const auto& row : { rows::knob (lane + ".rate", "RATE", { 14, 58 + d, 58, 64 }),
                                 rows::knob (lane + ".glide", "GLIDE", { 76, 58 + d, 58, 64 }),
                                 rows::knob (lane + ".steps", "STAGES", { 138, 58 + d, 58, 64 }),
                                 rows::switchButton (lane + ".run", "RUN", { 206, 78 + d, 46, 22 }),
                                 rows::modeBox (lane + ".root", { 368, 78 + d, 52, 22 }),
                                 rows::modeBox (lane + ".scale", { 424, 78 + d, 108, 22 }),
                                 rows::switchButton (lane + ".quant", "QUANT", { 536, 78 + d, 48, 22 }),
                                 rows::input (p.clock, "CLK", { 266, 68 + d }),
                                 rows::output (p.cv, "CV", { 306, 68 + d }),
                                 rows::output (p.pulse, "PULSE", { 346, 68 + d }) })
            t.push_back (row);

        for (int k = 0; k < FlightPathPanel::numStages; ++k)
        {
            const int x = stagePitch * k;
            t.push_back (rows::miniKnob (lane + ".s" + juce::String (k + 1), { 14 + x, 152 + d, 34, 34 }));
            t.push_back (rows::placed (panel.stageLamps[(size_t) r][(size_t) k], { 21 + x, 130 + d, 20, 20 }));
        }
    }
    return t;
}

std::vector<SectionRow> sectionTable()
{
    std::vector<SectionRow> s;
    for (int r = 0; r < FlightPathPanel::numRows; ++r)
        s.push_back ({ { 8, 46 + FlightPathPanel::rowPitch * r, 584, 184 }, "SEQUENCE " + FlightPathPanel::laneOf (r) });
    return s;
}

std::vector<LegendRow> legendTable()
{
    std::vector<LegendRow> l;
    const auto left = juce::Justification::centredLeft;
    for (int r = 0; r < FlightPathPanel::numRows; ++r)
    {
        const int d = FlightPathPanel::rowPitch * r;
        l.push_back ({ { 368, 66 + d, 52, 9 }, "ROOT", 7.0f, left });
        l.push_back ({ { 424, 66 + d, 108, 9 }, "SCALE", 7.0f, left });
        for (int k = 0; k < FlightPathPanel::numStages; ++k)
            l.push_back ({ { 14 + stagePitch * k, 190 + d, 34, 8 }, juce::String (k + 1), 7.0f });
    }
    return l;
}
} // namespace

juce::String FlightPathPanel::laneOf (int row)
{
    return juce::String::charToString ((juce::juce_wchar) ('A' + row));
}

FlightPathPanel::FlightPathPanel (juce::AudioProcessorValueTreeState& parameters, CableHost& host, int graphIndex,
                                  const juce::String& key, const juce::String& headerTag)
    : PanelBase (kind.title, kind.subtitle, headerTag),
      widgets (*this, parameters, host, code, graphIndex, key)
{
    showBrand = false;
    widgets.add (table (*this));
}

FlightPathPanel::~FlightPathPanel() = default;

void FlightPathPanel::resized()
{
    widgets.layout();
}

void FlightPathPanel::paintPanel (juce::Graphics& g)
{
    static const auto sections = sectionTable();
    static const auto legends = legendTable();
    paintSections (g, sections);
    paintLegends (g, legends);
}

void FlightPathPanel::setActiveStep (int row, int step)
{
    if (row >= 0 && row < numRows)
        live::setActiveStep (stageLamps[(size_t) row], step);
}

std::unique_ptr<PanelBase> FlightPathPanel::create (const PanelArgs& args)
{
    return std::make_unique<FlightPathPanel> (args.parameters, args.host, args.graphIndex, args.key, args.tag);
}

void FlightPathPanel::feed (PanelBase& panel, const Module& module)
{
    auto* face = dynamic_cast<FlightPathPanel*> (&panel);
    auto* sequencer = dynamic_cast<const FlightPath*> (&module);
    if (face == nullptr || sequencer == nullptr)
        return;
    for (int r = 0; r < numRows; ++r)
        face->setActiveStep (r, sequencer->activeStep[r].load (std::memory_order_relaxed));
}

} // namespace velunk
