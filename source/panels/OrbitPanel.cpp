#include "panels/OrbitPanel.h"

#include "frame/ModuleKinds.h"
#include "frame/Ports.h"
#include "look/Palette.h"
#include "look/UiHelpers.h"
#include "panels/LiveSetters.h"

#include <cmath>

namespace velunk
{

namespace
{
constexpr const char* code = "rot";
const ModuleKind& kind = kinds::get (code);

// The stages stand on a circle round (370, 226), stage 1 at the top, the
// rest clockwise; coordinates are computed in single precision and truncated.
constexpr float centreX = 370.0f;
constexpr float centreY = 226.0f;

juce::Point<int> onCircle (int n, float radius)
{
    constexpr float pi = juce::MathConstants<float>::pi;
    const float a = (float) (n - 1) * 2.0f * pi / 12.0f - pi / 2.0f;
    return { (int) (centreX + radius * std::cos (a)), (int) (centreY + radius * std::sin (a)) };
}

std::vector<WidgetRow> table (OrbitPanel& panel)
{
    namespace out = ports::rot::out;
    std::vector<WidgetRow> t {
        rows::knob (".rate", "RATE", { 14, 54, 58, 66 }),
        rows::knob (".glide", "GLIDE", { 14, 124, 58, 66 }),
        rows::knob (".steps", "STAGES", { 14, 194, 58, 66 }),
        rows::switchButton (".run", "RUN", { 14, 266, 58, 22 }),
        rows::switchButton (".quant", "QUANT", { 14, 292, 58, 22 }),
        rows::modeBox (".root", { 14, 320, 58, 20 }),
        rows::modeBox (".scale", { 14, 344, 108, 20 }),
        rows::input (ports::rot::in::clk, "CLK", { 14, 372 }),
        rows::output (out::cv, "CV", { 52, 372 }),
        rows::output (out::pulse, "PULSE", { 90, 372 }),
    };
    for (int n = 1; n <= OrbitPanel::numStages; ++n)
    {
        t.push_back (rows::miniKnob (".s" + juce::String (n), OrbitPanel::stageKnobBounds (n)));
        t.push_back (rows::placed (panel.stageLamps[(size_t) n - 1], OrbitPanel::stageLampBounds (n)));
    }
    return t;
}
} // namespace

juce::Rectangle<int> OrbitPanel::stageKnobBounds (int n)
{
    const auto p = onCircle (n, 138.0f);
    return { p.x - 17, p.y - 17, 34, 34 };
}

juce::Rectangle<int> OrbitPanel::stageLampBounds (int n)
{
    const auto p = onCircle (n, 170.0f);
    return { p.x - 10, p.y - 10, 20, 20 };
}

juce::Rectangle<int> OrbitPanel::stageNumberBounds (int n)
{
    const auto p = onCircle (n, 78.0f);
    return { p.x - 8, p.y - 4, 16, 8 };
}

OrbitPanel::OrbitPanel (juce::AudioProcessorValueTreeState& parameters, CableHost& host, int graphIndex,
                        const juce::String& key, const juce::String& headerTag)
    : PanelBase (kind.title, kind.subtitle, headerTag),
      widgets (*this, parameters, host, code, graphIndex, key)
{
    showBrand = false;
    widgets.add (table (*this));
}

OrbitPanel::~OrbitPanel() = default;

void OrbitPanel::resized()
{
    widgets.layout();
}

void OrbitPanel::paintPanel (juce::Graphics& g)
{
    sectionBox (g, { 132, 46, 460, 380 }, "STAGES");

    g.setColour (colours::boxLine);
    g.drawEllipse (278.0f, 134.0f, 184.0f, 184.0f, 1.2f);

    g.setColour (colours::textDim);
    g.setFont (uiFont (7.0f));
    for (int n = 1; n <= numStages; ++n)
        g.drawText (juce::String (n), stageNumberBounds (n), juce::Justification::centred, true);
}

void OrbitPanel::setActiveStep (int step)
{
    live::setActiveStep (stageLamps, step);
}

std::unique_ptr<PanelBase> OrbitPanel::create (const PanelArgs& args)
{
    return std::make_unique<OrbitPanel> (args.parameters, args.host, args.graphIndex, args.key, args.tag);
}

void OrbitPanel::feed (PanelBase& panel, const Module& module)
{
    auto* face = dynamic_cast<OrbitPanel*> (&panel);
    auto* orbit = dynamic_cast<const Orbit*> (&module);
    if (face != nullptr && orbit != nullptr)
        face->setActiveStep (orbit->activeStep.load (std::memory_order_relaxed));
}

} // namespace velunk
