/*
 * Draws the Vector Field module's face: one repeated row of controls per source, four output
 * jacks, and a square field where each source shows as a numbered dot. Each dot is placed by the
 * source's x and y and sized and shaded by its level. feed reads each source's level and position
 * from the module's atomics and passes them to setSource. setSource turns non-finite values into
 * zero, stores them in sourceStates and repaints only the field area, and only when a value moved
 * past its step. paintPanel then reads sourceStates, clamping level and coordinates as it turns
 * them into dot centres, radii and fill shades.
 */
#include "panels/VectorFieldPanel.h"

#include "frame/ModuleKinds.h"
#include "frame/Ports.h"
#include "look/Contrast.h"
#include "look/Palette.h"
#include "look/UiHelpers.h"

#include <cmath>

namespace velunk
{

namespace
{
constexpr const ModuleKind& vectorField = kinds::get ("rtr");
namespace in = ports::rtr::in;
namespace out = ports::rtr::out;

// Source rows stand 84 px apart; "#" reads as the source number.
constexpr PanelRepeat sourceRows { VectorFieldPanel::numSources, 0, 84 };

// Coordinates are for the first source's row; sourceRows adds 84 px of y per later source. The
// third row's LEVEL knob, for example, sits at y 50 + 2 * 84 = 218.
const PanelPiece source[] = {
    piece::knob ("#.level", "LEVEL", 12, 50, 50, 56),
    piece::knob ("#.angle", "ANGLE", 64, 52, 46, 52),
    piece::knob ("#.radius", "RADIUS", 112, 52, 46, 52),
    piece::knob ("#.rate", "RATE", 160, 52, 46, 52),
    piece::toggle ("#.dir", "REV", 210, 64, 38, 20),
    piece::input (in::in1, "IN", 254, 48),
    piece::input (in::xcv1, "X", 254, 88),
    piece::input (in::ycv1, "Y", 292, 88),
};

// Placed below the field, inside the QUAD OUTPUTS frame, which spans y 290 to 428.
const PanelPiece outputs[] = {
    piece::output (out::frontL, "FRONT L", 340, 300),
    piece::output (out::frontR, "FRONT R", 386, 300),
    piece::output (out::rearL, "REAR L", 340, 360),
    piece::output (out::rearR, "REAR R", 386, 360),
};

// Painted once per source through sourceRows, with "#" giving the channel number.
const PanelSection sourceSections[] = { { 8, 46, 322, 80, "CH #" } };
// SPATIAL FIELD, at 344,54 and 234 by 222, encloses fieldBounds (350,60,222,210) with 6 px to
// spare on every side.
const PanelSection fieldSections[] = {
    { 338, 290, 246, 138, "QUAD OUTPUTS" },
    { 344, 54, 234, 222, "SPATIAL FIELD" },
};

// setSource's thresholds: a change no larger than these leaves both the stored state and the
// screen as they are, which keeps small drifts from causing repaints.
constexpr float levelStep = 0.02f;
constexpr float placeStep = 0.01f;

// The largest dot (level 1) reaches 9 px round its centre, its outline a
// little further; a dot's centre never leaves the field.
constexpr int dotMargin = 11;

// NaN or an infinity becomes 0. That puts the dot at the field's centre (461,165) at its smallest
// radius of 4 px.
float finiteOrZero (float v)
{
    return std::isfinite (v) ? v : 0.0f;
}
} // namespace

// The field grown by dotMargin on every side. A dot whose centre lies on the field's border is
// then redrawn with its whole outline.
juce::Rectangle<int> VectorFieldPanel::fieldRepaintArea()
{
    return fieldBounds().expanded (dotMargin);
}

// Maps the clamped x and y linearly onto the field. x = -1 gives 461 - 111 = 350, the left edge,
// and +1 gives 572. y = +1 gives 165 - 105 = 60, the top or front, and -1 gives 270, the rear.
juce::Point<float> VectorFieldPanel::dotCentre (const SourceState& s)
{
    const auto x = juce::jlimit (-1.0f, 1.0f, s.x), y = juce::jlimit (-1.0f, 1.0f, s.y);
    return { 461.0f + 0.5f * 222.0f * x, 165.0f + 0.5f * -210.0f * y };
}

float VectorFieldPanel::dotRadius (const SourceState& s)
{
    // The radius runs from 4 px at level 0 to 9 px at level 1; level 0.5 gives 6.5 px.
    return 5.0f * juce::jlimit (0.0f, 1.0f, s.level) + 4.0f;
}

const std::array<juce::Colour, VectorFieldPanel::numSources>& VectorFieldPanel::dotColours()
{
    static const std::array<juce::Colour, numSources> dot { colours::capRed, colours::accent, juce::Colour (0xFF5F9E6E),
                                                            juce::Colour (0xFFD0802E) };
    return dot;
}

VectorFieldPanel::VectorFieldPanel (juce::AudioProcessorValueTreeState& parameters, PanelHost& host, int graphIndex,
                                    const juce::String& key, const juce::String& headerTag)
    : TablePanel (vectorField, headerTag, parameters, host, graphIndex, key)
{
    showBrand = false;
    // The source table goes in once per row through sourceRows and has no lamps; the outputs table
    // goes in once.
    builder.add (source, {}, sourceRows);
    builder.add (outputs);
}

VectorFieldPanel::~VectorFieldPanel() = default;

// Order matters here: frames first, then the field's outline and cross, then the corner labels,
// and the dots last so they lie above the grid. Dots go in source order, so a higher-numbered
// source covers a lower one where they overlap.
void VectorFieldPanel::paintPanel (juce::Graphics& g)
{
    paintSections (g, sourceSections, sourceRows);
    paintSections (g, fieldSections);

    g.setColour (colours::boxLine.withAlpha (0.5f));
    g.drawRect (fieldBounds().toFloat(), 1.0f);
    // The cross meets at 461,165, the point dotCentre gives for x = y = 0.
    g.drawLine (461.0f, 60.0f, 461.0f, 270.0f, 0.6f);
    g.drawLine (350.0f, 165.0f, 572.0f, 165.0f, 0.6f);

    g.setColour (colours::textDim);
    g.setFont (uiFont (6.5f));
    // The corner labels match dotCentre's mapping: front is the top (y +1) and left is x -1.
    g.drawText ("FL", 352, 62, 20, 8, juce::Justification::left, true);
    g.drawText ("RL", 352, 260, 20, 8, juce::Justification::left, true);
    g.drawText ("FR", 550, 62, 20, 8, juce::Justification::right, true);
    g.drawText ("RR", 550, 260, 20, 8, juce::Justification::right, true);

    const auto& dot = dotColours();
    g.setFont (uiFont (7.0f, juce::Font::bold));
    for (size_t i = 0; i < sourceStates.size(); ++i)
    {
        const auto& s = sourceStates[i];
        const auto c = dotCentre (s);
        const float r = dotRadius (s);
        const juce::Rectangle<float> disc (c.x - r, c.y - r, 2.0f * r, 2.0f * r);

        // Fill alpha goes from 0.25 at level 0 to 0.95 at level 1, so a silent source stays
        // visible, while the outline keeps the full colour.
        const auto fill = dot[i].withAlpha (0.25f + 0.7f * juce::jlimit (0.0f, 1.0f, s.level));
        g.setColour (fill);
        g.fillEllipse (disc);
        g.setColour (dot[i]);
        g.drawEllipse (disc, 1.2f);
        // The number on its own disc reads at any level the disc shows.
        g.setColour (readableOn (dot[i], plateColourAt (c).overlaidWith (fill)));
        // The number is drawn in a 12 by 8 box centred on the dot, starting from the dot's
        // truncated centre.
        g.drawText (juce::String (i + 1), (int) c.x - 6, (int) c.y - 4, 12, 8, juce::Justification::centred, true);
    }
}

void VectorFieldPanel::setSource (int i, float level, float x, float y)
{
    // An index outside 0 to numSources - 1 returns before anything is stored.
    if (i < 0 || i >= numSources)
        return;

    level = finiteOrZero (level);
    x = finiteOrZero (x);
    y = finiteOrZero (y);

    auto& s = sourceStates[(size_t) i];
    // All three values are written together as soon as any one passes its step. A level moving
    // from 0.50 to 0.51 with the place unchanged leaves the stored state and the dot as they were.
    if (std::abs (level - s.level) > levelStep || std::abs (x - s.x) > placeStep || std::abs (y - s.y) > placeStep)
    {
        s = { level, x, y };
        repaint (fieldRepaintArea());
    }
}

void VectorFieldPanel::feed (PanelBase& panel, const Module& module)
{
    feedAs<VectorFieldPanel, VectorField> (panel, module,
                                           [] (VectorFieldPanel& p, const VectorField& m)
                                           {
                                               // Each source's level comes from the module's lamps
                                               // array. The three values are loaded one at a time
                                               // with relaxed ordering, so they need not come from
                                               // the same instant of the module.
                                               for (size_t i = 0; i < (size_t) numSources; ++i)
                                                   p.setSource ((int) i, m.lamps[i].load (std::memory_order_relaxed),
                                                                m.posX[i].load (std::memory_order_relaxed),
                                                                m.posY[i].load (std::memory_order_relaxed));
                                           });
}

} // namespace velunk
