/*
 * Builds the face of the "rot" module kind. A column of fixed controls and jacks goes on the left,
 * and a ring of stages is placed by trigonometry round (370, 226) inside the STAGES frame. The
 * constructor adds one mini knob and one lamp per stage, with the lamps bound to stageLamps.
 * paintPanel draws the ring and the stage numbers, and feed() passes the module's active step to
 * setActiveStep, which lights the matching lamp.
 */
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
constexpr const ModuleKind& orbit = kinds::get ("rot");
namespace out = ports::rot::out;

const PanelPiece controls[] = {
    piece::knob (".rate", "RATE", 14, 54, 58, 66),
    piece::knob (".glide", "GLIDE", 14, 124, 58, 66),
    piece::knob (".steps", "STAGES", 14, 194, 58, 66),
    piece::toggle (".run", "RUN", 14, 266, 58, 22),
    piece::toggle (".quant", "QUANT", 14, 292, 58, 22),
    piece::modeBox (".root", "", 14, 320, 58, 20),
    piece::modeBox (".scale", "", 14, 344, 108, 20),
    piece::input (ports::rot::in::clk, "CLK", 14, 372),
    piece::output (out::cv, "CV", 52, 372),
    piece::output (out::pulse, "PULSE", 90, 372),
};

const PanelSection sections[] = { { 132, 46, 460, 380, "STAGES" } };

// The stages stand on a circle round (370, 226), stage 1 at the top, the
// rest clockwise; coordinates are computed in single precision and truncated.
constexpr float centreX = 370.0f;
constexpr float centreY = 226.0f;

juce::Point<int> onCircle (int n, float radius)
{
    constexpr float pi = juce::MathConstants<float>::pi;
    // Twelve positions 30° apart, fixed here whatever numStages is. Stage 1 gets −π/2, which is
    // straight up because y grows downward, so at radius 138 it lands near (370, 88). Rising n
    // turns clockwise, and stage 7 gets π/2 and lands near (370, 364).
    const float a = (float) (n - 1) * 2.0f * pi / 12.0f - pi / 2.0f;
    return { (int) (centreX + radius * std::cos (a)), (int) (centreY + radius * std::sin (a)) };
}
} // namespace

juce::Rectangle<int> OrbitPanel::stageKnobBounds (int n)
{
    // Three radii share the centre: numbers at 78 inside the drawn ring of radius 92, knobs at 138
    // and lamps at 170 outside the knobs.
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

OrbitPanel::OrbitPanel (juce::AudioProcessorValueTreeState& parameters, PanelHost& host, int graphIndex,
                        const juce::String& key, const juce::String& headerTag)
    : TablePanel (orbit, headerTag, parameters, host, graphIndex, key)
{
    showBrand = false;
    builder.add (controls);

    // Each stage's knob, then its lamp.
    for (int n = 1; n <= numStages; ++n)
    {
        // Parameter suffixes ".s1" to ".s12", one per stage.
        const auto suffix = ".s" + juce::String (n);
        const auto k = stageKnobBounds (n), l = stageLampBounds (n);
        // toRawUTF8 points into suffix, which lives to the end of this iteration, past the add
        // call that reads it.
        const PanelPiece stage[] = { piece::miniKnob (suffix.toRawUTF8(), k.getX(), k.getY(), k.getWidth(),
                                                      k.getHeight()),
                                     piece::lamp (0, l.getX(), l.getY(), l.getWidth(), l.getHeight()) };
        // Each iteration adds its knob and lamp together, and the lamp is bound to stage n's Led
        // at index n − 1 of stageLamps.
        builder.add (stage, { &stageLamps[(size_t) n - 1] });
    }

    showSections (sections);
}

OrbitPanel::~OrbitPanel() = default;

void OrbitPanel::paintPanel (juce::Graphics& g)
{
    TablePanel::paintPanel (g);

    g.setColour (colours::boxLine);
    // The box 278 to 462 by 134 to 318 is a circle of radius 92 round (370, 226), the same centre
    // the stages stand on.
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

void OrbitPanel::feed (PanelBase& panel, const Module& module)
{
    // A relaxed load of the published step; each call lights the step the module last stored.
    feedAs<OrbitPanel, Orbit> (panel, module,
                               [] (OrbitPanel& p, const Orbit& m)
                               { p.setActiveStep (m.activeStep.load (std::memory_order_relaxed)); });
}

} // namespace velunk
