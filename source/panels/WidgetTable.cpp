/*
 * Turns table rows that describe a panel's widgets into components. The rows helpers build
 * WidgetRow values. PanelWidgets::add makes the matching component for a row, binds controls to
 * the parameter named by the module key plus the row's suffix, adds the component to the panel and
 * keeps it with its row in made, in table order. layout then applies each row's bounds, and find
 * and findJack search made. paintSections and paintLegends draw a panel's fixed frames and texts.
 */
#include "panels/WidgetTable.h"

#include "frame/Ports.h"
#include "look/Palette.h"
#include "look/UiHelpers.h"
#include "panels/Controls.h"
#include "panels/Knobs.h"
#include "panels/SwitchButton.h"

namespace velunk
{

namespace rows
{
    // Only this helper sets a cap role; every other row keeps capRoleDefault, which a mini knob
    // then uses.
    WidgetRow knob (const juce::String& suffix, const juce::String& legend, juce::Rectangle<int> bounds, int capRole)
    {
        WidgetRow row { WidgetRow::knob, suffix, legend, bounds };
        row.capRole = capRole;
        return row;
    }

    WidgetRow miniKnob (const juce::String& suffix, juce::Rectangle<int> bounds)
    {
        return { WidgetRow::miniKnob, suffix, {}, bounds };
    }

    WidgetRow switchButton (const juce::String& suffix, const juce::String& text, juce::Rectangle<int> bounds)
    {
        return { WidgetRow::switchButton, suffix, text, bounds };
    }

    // Empty items leave the list to be taken from the choice parameter when the widget is made.
    WidgetRow modeBox (const juce::String& suffix, juce::Rectangle<int> bounds, const juce::StringArray& items)
    {
        WidgetRow row { WidgetRow::modeBox, suffix, {}, bounds };
        row.items = items;
        return row;
    }

    WidgetRow stepper (const juce::String& suffix, juce::Rectangle<int> bounds)
    {
        return { WidgetRow::stepper, suffix, {}, bounds };
    }

    // Width and height of 0 mark the jack as keeping its own size, so layout only moves its
    // corner. The suffix stays empty because a jack is bound to a port, not a parameter.
    WidgetRow input (int port, const juce::String& label, juce::Point<int> topLeft)
    {
        WidgetRow row { WidgetRow::jack, {}, label, { topLeft.x, topLeft.y, 0, 0 } };
        row.dir = Jack::input;
        row.port = port;
        return row;
    }

    WidgetRow output (int port, const juce::String& label, juce::Point<int> topLeft)
    {
        // Built from input, so an output row differs from an input row only in direction.
        auto row = input (port, label, topLeft);
        row.dir = Jack::output;
        return row;
    }

    // The row only points at the component and owns nothing. layout and findJack use the pointer
    // for as long as made holds the row.
    WidgetRow placed (juce::Component& component, juce::Rectangle<int> bounds)
    {
        WidgetRow row { WidgetRow::placed, {}, {}, bounds };
        row.component = &component;
        return row;
    }
} // namespace rows

void paintSections (juce::Graphics& g, const std::vector<SectionRow>& sections)
{
    for (const auto& s : sections)
        PanelBase::sectionBox (g, s.box, s.label);
}

void paintLegends (juce::Graphics& g, const std::vector<LegendRow>& legends)
{
    // The colour is set once for all legends, while each legend sets its own font size and
    // kerning. Text too long for its box ends in an ellipsis.
    g.setColour (colours::textDim);
    for (const auto& l : legends)
    {
        g.setFont (uiFont (l.height, juce::Font::plain, l.kerning));
        g.drawText (l.text, l.box, l.justification, true);
    }
}

namespace
{
// The items of a choice parameter, in choice order; none for other parameters.
juce::StringArray choicesOf (juce::AudioProcessorValueTreeState& parameters, const juce::String& id)
{
    // dynamic_cast gives null when the id names no parameter or a parameter that is not a choice,
    // and the empty list follows.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameters.getParameter (id)))
        return choice->choices;
    return {};
}
} // namespace

PanelWidgets::PanelWidgets (PanelBase& p, juce::AudioProcessorValueTreeState& tree, CableHost& cableHost,
                            const char* code, int index, const juce::String& moduleKey)
    : key (moduleKey), panel (p), parameters (tree), host (cableHost), kindCode (code), graphIndex (index)
{
}

PanelWidgets::~PanelWidgets() = default;

juce::Component& PanelWidgets::add (const WidgetRow& row)
{
    // The bound parameter id: key "k" with suffix ".rate" gives "k.rate".
    const auto id = key + row.suffix;
    std::unique_ptr<juce::Component> component;

    switch (row.type)
    {
        case WidgetRow::knob:
            component = std::make_unique<LabeledKnob> (parameters, id, row.text, row.capRole);
            break;
        case WidgetRow::miniKnob:
            component = std::make_unique<MiniKnob> (parameters, id, row.capRole);
            break;
        case WidgetRow::switchButton:
            component = std::make_unique<SwitchButton> (parameters, id, row.text);
            break;
        case WidgetRow::modeBox:
            // Items given in the row take precedence; without them the parameter's own choices are
            // used.
            component = std::make_unique<ModeBox> (parameters, id,
                                                   row.items.isEmpty() ? choicesOf (parameters, id) : row.items);
            break;
        case WidgetRow::stepper:
            component = std::make_unique<SemitoneStepper> (parameters, id);
            break;
        case WidgetRow::jack:
        {
            // The jack's port kind comes from the module kind's port lists. A port out of range
            // trips the assertion in debug builds, and otherwise falls back to Port::cv so a Jack
            // is still made.
            const auto kindPorts = ports::portsOf (kindCode);
            const auto& list = row.dir == Jack::input ? kindPorts.inputs : kindPorts.outputs;
            jassert (row.port >= 0 && row.port < list.size);
            const auto kind = row.port >= 0 && row.port < list.size ? list[row.port].kind : Port::cv;
            component = std::make_unique<Jack> (host, graphIndex, row.port, row.dir, kind, row.text);
            break;
        }
        case WidgetRow::placed:
            // Nothing is made; the row's own component is shown instead.
            break;
    }

    auto* shown = component != nullptr ? component.get() : row.component;
    jassert (shown != nullptr);
    // Each widget joins the panel as it is added, so later rows lie on top of earlier ones.
    panel.addAndMakeVisible (*shown);
    // The unique_ptr moves into made, so PanelWidgets owns every widget it made and none of the
    // placed ones.
    made.push_back ({ std::move (component), shown, row });
    return *shown;
}

void PanelWidgets::add (const std::vector<WidgetRow>& table)
{
    for (const auto& row : table)
        add (row);
}

void PanelWidgets::layout() const
{
    for (const auto& w : made)
    {
        // A jack row with no width gets only its top-left corner, keeping the size the Jack chose.
        // Every other row, jacks with a width included, takes the full bounds.
        if (w.row.type == WidgetRow::jack && w.row.bounds.getWidth() == 0)
            w.placed->setTopLeftPosition (w.row.bounds.getPosition());
        else
            w.placed->setBounds (w.row.bounds);
    }
}

Jack* PanelWidgets::findJack (Jack::Dir dir, int port) const
{
    // Checks every widget, placed ones included, in table order, and returns the first jack with
    // that direction and port.
    for (const auto& w : made)
        if (auto* jack = dynamic_cast<Jack*> (w.placed))
            if (jack->dir == dir && jack->port == port)
                return jack;
    return nullptr;
}

} // namespace velunk
