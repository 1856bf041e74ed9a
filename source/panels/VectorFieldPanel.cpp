#include "panels/VectorFieldPanel.h"

#include "frame/ModuleKinds.h"
#include "frame/Ports.h"
#include "look/Palette.h"
#include "look/UiHelpers.h"

#include <cmath>

namespace velunk
{

namespace
{
constexpr const char* code = "rtr";
const ModuleKind& kind = kinds::get (code);

// Source rows stand 84 px apart.
constexpr int rowPitch = 84;

constexpr float levelStep = 0.02f;
constexpr float placeStep = 0.01f;

// The largest dot (level 1) reaches 9 px round its centre, its outline a
// little further; a dot's centre never leaves the field.
constexpr int dotMargin = 11;

std::vector<WidgetRow> table()
{
    namespace in = ports::rtr::in;
    namespace out = ports::rtr::out;
    std::vector<WidgetRow> t;
    for (int i = 0; i < VectorFieldPanel::numSources; ++i)
    {
        const int d = rowPitch * i;
        const auto source = juce::String (i + 1);
        for (const auto& row : { rows::knob (source + ".level", "LEVEL", { 12, 50 + d, 50, 56 }),
                                 rows::knob (source + ".angle", "ANGLE", { 64, 52 + d, 46, 52 }),
                                 rows::knob (source + ".radius", "RADIUS", { 112, 52 + d, 46, 52 }),
                                 rows::knob (source + ".rate", "RATE", { 160, 52 + d, 46, 52 }),
                                 rows::switchButton (source + ".dir", "REV", { 210, 64 + d, 38, 20 }),
                                 rows::input (in::in1 + i, "IN", { 254, 48 + d }),
                                 rows::input (in::xcv1 + i, "X", { 254, 88 + d }),
                                 rows::input (in::ycv1 + i, "Y", { 292, 88 + d }) })
            t.push_back (row);
    }
    for (const auto& jack : { rows::output (out::frontL, "FRONT L", { 340, 300 }),
                              rows::output (out::frontR, "FRONT R", { 386, 300 }),
                              rows::output (out::rearL, "REAR L", { 340, 360 }),
                              rows::output (out::rearR, "REAR R", { 386, 360 }) })
        t.push_back (jack);
    return t;
}

std::vector<SectionRow> sectionTable()
{
    std::vector<SectionRow> s;
    for (int i = 0; i < VectorFieldPanel::numSources; ++i)
        s.push_back ({ { 8, 46 + rowPitch * i, 322, 80 }, "CH " + juce::String (i + 1) });
    s.push_back ({ { 338, 290, 246, 138 }, "QUAD OUTPUTS" });
    s.push_back ({ { 344, 54, 234, 222 }, "SPATIAL FIELD" });
    return s;
}

float finiteOrZero (float v)
{
    return std::isfinite (v) ? v : 0.0f;
}
} // namespace

juce::Rectangle<int> VectorFieldPanel::fieldRepaintArea()
{
    return fieldBounds().expanded (dotMargin);
}

juce::Point<float> VectorFieldPanel::dotCentre (const SourceState& s)
{
    const auto x = juce::jlimit (-1.0f, 1.0f, s.x), y = juce::jlimit (-1.0f, 1.0f, s.y);
    return { 461.0f + 0.5f * 222.0f * x, 165.0f + 0.5f * -210.0f * y };
}

float VectorFieldPanel::dotRadius (const SourceState& s)
{
    return 5.0f * juce::jlimit (0.0f, 1.0f, s.level) + 4.0f;
}

const std::array<juce::Colour, VectorFieldPanel::numSources>& VectorFieldPanel::dotColours()
{
    static const std::array<juce::Colour, numSources> dot { colours::capRed, colours::accent,
                                                            juce::Colour (0xFF5F9E6E), juce::Colour (0xFFD0802E) };
    return dot;
}

VectorFieldPanel::VectorFieldPanel (juce::AudioProcessorValueTreeState& parameters, CableHost& host, int graphIndex,
                                    const juce::String& key, const juce::String& headerTag)
    : PanelBase (kind.title, kind.subtitle, headerTag),
      widgets (*this, parameters, host, code, graphIndex, key)
{
    showBrand = false;
    widgets.add (table());
}

VectorFieldPanel::~VectorFieldPanel() = default;

void VectorFieldPanel::resized()
{
    widgets.layout();
}

void VectorFieldPanel::paintPanel (juce::Graphics& g)
{
    static const auto sections = sectionTable();
    paintSections (g, sections);

    const auto frame = fieldBounds().toFloat();
    g.setColour (colours::boxLine.withAlpha (0.5f));
    g.drawRect (frame, 1.0f);
    g.drawLine (461.0f, 60.0f, 461.0f, 270.0f, 0.6f);
    g.drawLine (350.0f, 165.0f, 572.0f, 165.0f, 0.6f);

    g.setFont (uiFont (6.5f));
    g.drawText ("FL", juce::Rectangle<int> (352, 62, 20, 8), juce::Justification::left, true);
    g.drawText ("RL", juce::Rectangle<int> (352, 260, 20, 8), juce::Justification::left, true);
    g.drawText ("FR", juce::Rectangle<int> (550, 62, 20, 8), juce::Justification::right, true);
    g.drawText ("RR", juce::Rectangle<int> (550, 260, 20, 8), juce::Justification::right, true);

    const auto& dot = dotColours();
    g.setFont (uiFont (7.0f, juce::Font::bold));
    for (size_t i = 0; i < sourceStates.size(); ++i)
    {
        const auto& s = sourceStates[i];
        const auto c = dotCentre (s);
        const float r = dotRadius (s);
        const juce::Rectangle<float> disc (c.x - r, c.y - r, 2.0f * r, 2.0f * r);

        g.setColour (dot[i].withAlpha (0.25f + 0.7f * juce::jlimit (0.0f, 1.0f, s.level)));
        g.fillEllipse (disc);
        g.setColour (dot[i]);
        g.drawEllipse (disc, 1.2f);
        g.drawText (juce::String (i + 1), juce::Rectangle<int> ((int) c.x - 6, (int) c.y - 4, 12, 8),
                    juce::Justification::centred, true);
    }
}

void VectorFieldPanel::setSource (int i, float level, float x, float y)
{
    if (i < 0 || i >= numSources)
        return;

    level = finiteOrZero (level);
    x = finiteOrZero (x);
    y = finiteOrZero (y);

    auto& s = sourceStates[(size_t) i];
    if (std::abs (level - s.level) > levelStep || std::abs (x - s.x) > placeStep || std::abs (y - s.y) > placeStep)
    {
        s = { level, x, y };
        repaint (fieldRepaintArea());
    }
}

std::unique_ptr<PanelBase> VectorFieldPanel::create (const PanelArgs& args)
{
    return std::make_unique<VectorFieldPanel> (args.parameters, args.host, args.graphIndex, args.key, args.tag);
}

void VectorFieldPanel::feed (PanelBase& panel, const Module& module)
{
    auto* face = dynamic_cast<VectorFieldPanel*> (&panel);
    auto* field = dynamic_cast<const VectorField*> (&module);
    if (face == nullptr || field == nullptr)
        return;
    for (size_t i = 0; i < (size_t) numSources; ++i)
        face->setSource ((int) i, field->lamps[i].load (std::memory_order_relaxed),
                         field->posX[i].load (std::memory_order_relaxed),
                         field->posY[i].load (std::memory_order_relaxed));
}

} // namespace velunk
