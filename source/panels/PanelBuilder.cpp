/*
 * Turns constant tables of widgets, frames and legends into a panel's face. PanelBuilder::add
 * stamps a table once per channel, and make builds a component for each piece. Each component is
 * added to the panel and recorded with its table bounds in placed, for layout to apply later.
 * Components the builder creates live in owned, while lamps stay the panel's own. TablePanel
 * drives a builder from its constructor, resized and paintPanel.
 */
#include "panels/PanelBuilder.h"

#include "frame/Ports.h"
#include "look/Palette.h"
#include "look/UiHelpers.h"
#include "panels/Controls.h"
#include "panels/Knobs.h"

namespace velunk
{

// Replaces every "#" with the one-based channel number. Text without "#" comes back unchanged, so
// one table can hold both fixed and numbered names.
juce::String withChannel (const char* text, int channel)
{
    return juce::String (text).replace ("#", juce::String (channel + 1));
}

void paintSections (juce::Graphics& g, const PanelSection* sections, size_t count, PanelRepeat repeat)
{
    // Channel c shifts every frame by c times (dx, dy): a frame at x 10 with dx 40 lands at x 90
    // for channel 2. The default count of 1 paints the table once.
    for (int c = 0; c < repeat.count; ++c)
        for (size_t i = 0; i < count; ++i)
        {
            const auto& s = sections[i];
            PanelBase::sectionBox (g, { s.x + c * repeat.dx, s.y + c * repeat.dy, s.w, s.h }, withChannel (s.label, c));
        }
}

void paintLegends (juce::Graphics& g, const PanelLegend* legends, size_t count, PanelRepeat repeat)
{
    // The colour is set once for all legends, but the font follows each legend's height. The final
    // true lets drawText shorten overflowing text with an ellipsis.
    g.setColour (colours::textDim);
    for (int c = 0; c < repeat.count; ++c)
        for (size_t i = 0; i < count; ++i)
        {
            const auto& l = legends[i];
            g.setFont (uiFont (l.height));
            g.drawText (withChannel (l.text, c), l.x + c * repeat.dx, l.y + c * repeat.dy, l.w, l.h,
                        juce::Justification (l.justification), true);
        }
}

PanelBuilder::PanelBuilder (PanelBase& p, juce::AudioProcessorValueTreeState& tree, PanelHost& panelHost, int index,
                            const char* code, juce::String parameterPrefix)
    : panel (p),
      parameters (&tree),
      host (panelHost),
      graphIndex (index),
      kindCode (code),
      prefix (std::move (parameterPrefix))
{
}

PanelBuilder::PanelBuilder (PanelBase& p, PanelHost& panelHost, int index, const char* code)
    : panel (p),
      parameters (nullptr),
      host (panelHost),
      graphIndex (index),
      kindCode (code)
{
}

PanelBuilder::~PanelBuilder() = default;

void PanelBuilder::add (const PanelPiece* table, size_t count, const std::vector<Led*>& lampList, PanelRepeat repeat)
{
    // Channels form the outer loop, so all of channel 0's pieces come before channel 1's, in both
    // stacking and jack order.
    for (int c = 0; c < repeat.count; ++c)
        for (size_t i = 0; i < count; ++i)
        {
            const auto& piece = table[i];
            // A null result adds nothing. That happens for a bound piece on a builder without a
            // tree, or for a lamp index out of range.
            if (auto* component = make (piece, lampList, c, repeat))
            {
                panel.addAndMakeVisible (*component);
                placed.push_back ({ component,
                                    { piece.x + c * repeat.dx, piece.y + c * repeat.dy, piece.w, piece.h },
                                    piece.type == PanelPiece::jack });
            }
        }
}

juce::Component* PanelBuilder::makeJack (const PanelPiece& piece, int channel, const PanelRepeat& repeat)
{
    // An input piece with index 1 on channel 2, with inputStride 2, gives port 5.
    const int stride = piece.dir == Jack::input ? repeat.inputStride : repeat.outputStride;
    const int port = piece.index + channel * stride;
    const auto kindPorts = ports::portsOf (kindCode);
    const auto& list = piece.dir == Jack::input ? kindPorts.inputs : kindPorts.outputs;
    jassert (port >= 0 && port < list.size); // a table names a port its kind lacks
    // When the port is out of range, a release build still makes the jack but gives it the cv
    // kind, since the port list has no entry to read.
    const auto kind = port >= 0 && port < list.size ? list[port].kind : Port::cv;
    auto jack = std::make_unique<Jack> (host, graphIndex, port, piece.dir, kind, withChannel (piece.text, channel));
    jacks.push_back (jack.get());
    owned.push_back (std::move (jack));
    return owned.back().get();
}

juce::Component* PanelBuilder::makeModeBox (const PanelPiece& piece, const juce::String& id)
{
    auto items = juce::StringArray::fromTokens (piece.text, "|", "");
    // Only bound pieces reach here, so parameters is non-null. Empty piece text takes the choice
    // parameter's own names. A parameter that is not a choice keeps the split items unchecked.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameters->getParameter (id)))
    {
        if (items.isEmpty())
            items = choice->choices;
        jassert (choice->choices.size() == items.size()); // the box must list every choice
    }
    owned.push_back (std::make_unique<ModeBox> (*parameters, id, items));
    return owned.back().get();
}

juce::Component* PanelBuilder::make (const PanelPiece& piece, const std::vector<Led*>& lamps, int channel,
                                     const PanelRepeat& repeat)
{
    // A suffix ".lev#" on channel 0 gives the prefix followed by ".lev1".
    const auto id = prefix + withChannel (piece.suffix, channel);
    // Jacks, lamps and hold buttons need no parameter. Every other type binds one and is skipped
    // when the builder has no tree.
    const bool binds = piece.type != PanelPiece::jack && piece.type != PanelPiece::lamp
                    && piece.type != PanelPiece::holdButton;
    jassert (! binds || parameters != nullptr); // a bound widget on a panel built without the tree
    if (binds && parameters == nullptr)
        return nullptr;

    switch (piece.type)
    {
        case PanelPiece::knob:
            owned.push_back (std::make_unique<LabeledKnob> (*parameters, host.knobSets(), id,
                                                            withChannel (piece.text, channel), piece.capRole));
            return owned.back().get();

        case PanelPiece::jack:
            return makeJack (piece, channel, repeat);

        case PanelPiece::lamp:
        {
            // Lamps advance by one per channel whatever the strides are. They are the panel's own
            // Leds, so they are returned without being owned here.
            const int index = piece.index + channel;
            jassert (index >= 0 && index < (int) lamps.size()); // a table names a lamp the panel lacks
            return index >= 0 && index < (int) lamps.size() ? lamps[(size_t) index] : nullptr;
        }

        case PanelPiece::modeBox:
            return makeModeBox (piece, id);

        case PanelPiece::stepper:
            owned.push_back (std::make_unique<SemitoneStepper> (*parameters, id));
            return owned.back().get();

        case PanelPiece::toggle:
        {
            auto toggle = std::make_unique<ToggleSwitch> (*parameters, id, withChannel (piece.text, channel));
            toggles.push_back (toggle.get());
            owned.push_back (std::move (toggle));
            return owned.back().get();
        }

        case PanelPiece::holdButton:
        {
            auto button = std::make_unique<HoldButton> (withChannel (piece.text, channel));
            holdButtons.push_back (button.get());
            owned.push_back (std::move (button));
            return owned.back().get();
        }

        case PanelPiece::miniKnob:
            owned.push_back (std::make_unique<MiniKnob> (*parameters, host.knobSets(), id, piece.capRole));
            return owned.back().get();

        case PanelPiece::fader:
            owned.push_back (std::make_unique<Fader> (*parameters, id));
            return owned.back().get();
    }
    return nullptr;
}

// The kind supplies the header's title and subtitle and, through its code, the builder's port
// lookup.
TablePanel::TablePanel (const ModuleKind& kind, const juce::String& headerTag,
                        juce::AudioProcessorValueTreeState& parameters, PanelHost& host, int graphIndex,
                        const juce::String& parameterPrefix)
    : PanelBase (kind.title, kind.subtitle, headerTag),
      builder (*this, parameters, host, graphIndex, kind.code, parameterPrefix)
{
}

TablePanel::TablePanel (const ModuleKind& kind, const juce::String& headerTag, PanelHost& host, int graphIndex)
    : PanelBase (kind.title, kind.subtitle, headerTag),
      builder (*this, host, graphIndex, kind.code)
{
}

TablePanel::~TablePanel() = default;

void TablePanel::resized()
{
    builder.layout();
}

void TablePanel::paintPanel (juce::Graphics& g)
{
    // Rows never set by showSections or showLegends have count 0 and draw nothing. Frames are
    // painted first, so legends lie over them.
    paintSections (g, sectionRows.first, sectionRows.count, sectionRows.repeat);
    paintLegends (g, legendRows.first, legendRows.count, legendRows.repeat);
}

void PanelBuilder::layout() const
{
    for (const auto& p : placed)
    {
        // Jacks keep their own size by taking only their corner. Every other widget gets its table
        // rectangle, unscaled.
        if (p.cornerOnly)
            p.component->setTopLeftPosition (p.bounds.getPosition());
        else
            p.component->setBounds (p.bounds);
    }
}

} // namespace velunk
