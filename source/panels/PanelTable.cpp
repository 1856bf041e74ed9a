/*
 * Builds a table-driven panel from a PanelTable. TablePanel passes each group to Parts::add, which
 * repeats the group's rows per unit. For each row, addRow makes, owns, shows and records the
 * widget with its bounds. Parts keeps widgets in per-kind lists, so a deriving panel can reach
 * lamps by number and knobs by suffix. layOut applies the recorded bounds, and paintPanel draws
 * the table's frames and legends.
 */
#include "panels/PanelTable.h"

#include "frame/ModuleKinds.h"
#include "look/Palette.h"
#include "look/UiHelpers.h"

namespace velunk::table
{

namespace
{
// A mode box lists its parameter's choices in order, in capitals.
juce::StringArray choicesOf (juce::AudioProcessorValueTreeState& parameters, const juce::String& id)
{
    juce::StringArray items;
    // A parameter that is absent, or not a choice, yields an empty list.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameters.getParameter (id)))
        for (const auto& text : choice->choices)
            items.add (text.toUpperCase());
    return items;
}

juce::String textOf (const ModuleKind* kind, const char* ModuleKind::*field)
{
    // A null kind, as when kinds::find matches nothing, gives an empty header text instead of a
    // dereference.
    return kind != nullptr ? juce::String (kind->*field) : juce::String();
}
} // namespace

Parts::Parts (PanelBase& p, const PanelArgs& args)
    : panel (p),
      parameters (args.parameters),
      host (args.host),
      graphIndex (args.graphIndex),
      key (args.key),
      kindPorts (ports::portsOf (args.kindCode.toStdString()))
{
}

Parts::~Parts() = default;

void Parts::add (const Group& group)
{
    for (int unit = 0; unit < group.repeat.count; ++unit)
    {
        // With numbered set, unit 0 appends "1" to the key and unit 2 appends "3". Without it,
        // every unit binds the same IDs.
        const auto prefix = group.repeat.numbered ? key + juce::String (unit + 1) : key;
        for (const auto& row : group.rows)
            addRow (row, prefix, unit, group.repeat);
    }
}

void Parts::addRow (const Row& row, const juce::String& prefix, int unit, const Repeat& repeat)
{
    // Units stack only vertically: with dy 60, unit 2 moves down by 120 pixels.
    const auto bounds = row.bounds.toRectangle().translated (0, unit * repeat.dy);
    const auto id = prefix + juce::String (row.id);
    juce::Component* made = nullptr;

    switch (row.make)
    {
        case Make::knob:
            knobs.push_back (std::make_unique<LabeledKnob> (parameters, id, row.text, row.index));
            made = knobs.back().get();
            break;

        case Make::box:
            boxes.push_back (std::make_unique<ModeBox> (parameters, id, choicesOf (parameters, id)));
            made = boxes.back().get();
            break;

        case Make::toggle:
            toggles.push_back (std::make_unique<ToggleSwitch> (parameters, id, row.text));
            made = toggles.back().get();
            break;

        case Make::hold:
            holds.push_back (std::make_unique<HoldButton> (row.text));
            made = holds.back().get();
            break;

        case Make::jack:
        {
            // With inputStep 2, an input row on port 1 uses port 5 for unit 2. An out-of-range
            // port makes no jack and asserts in debug builds.
            const int port = row.index + unit * (row.dir == Jack::input ? repeat.inputStep : repeat.outputStep);
            const auto& list = row.dir == Jack::input ? kindPorts.inputs : kindPorts.outputs;
            if (port < 0 || port >= list.size)
            {
                jassertfalse; // the table names a port the kind does not have
                return;
            }
            // A jack row with null text shows the unit number, which is 1 for unit 0.
            const auto legend = row.text != nullptr ? juce::String (row.text) : juce::String (unit + 1);
            jacks.push_back (std::make_unique<Jack> (host, graphIndex, port, row.dir, list[port].kind, legend));
            // The jack case places itself as top-left only and returns, skipping the shared add
            // below.
            panel.addAndMakeVisible (*jacks.back());
            placed.push_back ({ jacks.back().get(), bounds, true });
            return;
        }

        case Make::lamp:
        {
            const int number = row.index + unit * repeat.lampStep;
            if (number < 0)
            {
                jassertfalse;
                return;
            }
            // Lamps are created on demand up to the requested number. A first row asking for lamp
            // 3 makes lamps 0 to 3, but only lamp 3 is added and placed now; the others wait for
            // their own rows.
            while ((int) lamps.size() <= number)
                lamps.push_back (std::make_unique<Led>());
            made = lamps[(size_t) number].get();
            break;
        }
    }

    panel.addAndMakeVisible (*made);
    placed.push_back ({ made, bounds, false });
}

void Parts::layOut()
{
    for (const auto& p : placed)
    {
        if (p.topLeftOnly)
            p.component->setTopLeftPosition (p.bounds.getPosition());
        else
            p.component->setBounds (p.bounds);
    }
}

Led& Parts::lamp (int number) const
{
    jassert (number >= 0 && number < (int) lamps.size());
    return *lamps[(size_t) number];
}

LabeledKnob* Parts::knob (const juce::String& suffix) const
{
    // Matches the full ID, so a knob in a numbered group is found only when its unit number starts
    // the suffix.
    for (const auto& k : knobs)
        if (k->paramId == key + suffix)
            return k.get();
    return nullptr;
}

//==============================================================================
TablePanel::TablePanel (const PanelArgs& args, const PanelTable& t)
    : PanelBase (textOf (kinds::find (args.kindCode), &ModuleKind::title),
                 textOf (kinds::find (args.kindCode), &ModuleKind::subtitle), args.tag),
      table (t),
      parts (*this, args)
{
    // Groups are added in table order, which fixes stacking and jack order.
    showBrand = table.brand;
    for (const auto& group : table.groups)
        parts.add (group);
}

TablePanel::~TablePanel() = default;

void TablePanel::resized()
{
    parts.layOut();
}

void TablePanel::paintPanel (juce::Graphics& g)
{
    for (const auto& section : table.sections)
        sectionBox (g, section.box.toRectangle(), section.label);

    g.setColour (colours::textDim);
    for (const auto& legend : table.legends)
    {
        g.setFont (uiFont (legend.height));
        g.drawText (legend.text, legend.box.toRectangle(), legend.justification, true);
    }
}

} // namespace velunk::table
