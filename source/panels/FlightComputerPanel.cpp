/*
 * Draws the program-slot panel. The knobs, mode box, RUN switch and two jacks come from a piece
 * table; the three section boxes, the notes and the eight slot circles are painted by hand.
 * slotSquare holds the slot geometry, used by both paintPanel and the hit test slotAt, so drawing
 * and clicking agree. Feeding stores the module's current slot in shownSlot only to decide when to
 * repaint; paintPanel reads the slot afresh through litSlot. A press on a slot goes to onSlotClick
 * when it is set, and otherwise to the base handling.
 */
#include "panels/FlightComputerPanel.h"

#include "frame/ModuleKinds.h"
#include "frame/Ports.h"
#include "look/Contrast.h"
#include "look/KnobLook.h"
#include "look/Palette.h"
#include "look/UiHelpers.h"

namespace velunk
{

namespace
{
constexpr const ModuleKind& computer = kinds::get ("prg");

constexpr int slotsPerRow = 4;
constexpr int slotPitch = 62;
constexpr int slotSide = 26;

const PanelPiece controls[] = {
    piece::knob (".rate", "RATE", 20, 56, 74, 84),
    piece::knob (".slots", "SLOTS", 104, 56, 74, 84),
    piece::knob (".morph", "MORPH", 188, 56, 74, 84, capRoleRed),
    piece::modeBox (".order", "", 20, 158, 152, 22),
    piece::toggle (".run", "RUN", 188, 158, 74, 22),
    piece::input (ports::prg::in::advIn, "ADV", 24, 372),
    piece::output (ports::prg::out::chg, "CHG", 232, 372),
};

// Unlike the module panels, this one gives its jacks their full bounds.
constexpr int jackHeight = 46;

juce::Font noteFont()
{
    return uiFont (7.0f, juce::Font::plain, 0.08f);
}
} // namespace

juce::Rectangle<int> FlightComputerPanel::slotSquare (int s)
{
    // Slots run four to a row from (26, 226). Slot 5 is column 1, row 1, so its square is at (88,
    // 288), 26 pixels a side; slot 7 ends at y 314, inside the SLOTS box.
    return { 26 + slotPitch * (s % slotsPerRow), 226 + slotPitch * (s / slotsPerRow), slotSide, slotSide };
}

int FlightComputerPanel::slotAt (juce::Point<float> p)
{
    for (int s = 0; s < numSlots; ++s)
    {
        const auto r = slotSquare (s).toFloat();
        // Left and top edges count and right and bottom do not. A point in the 36-pixel gap
        // between squares finds no slot, while square corners outside the drawn circle still
        // count.
        if (p.x >= r.getX() && p.x < r.getRight() && p.y >= r.getY() && p.y < r.getBottom())
            return s;
    }
    return -1;
}

FlightComputerPanel::FlightComputerPanel (juce::AudioProcessorValueTreeState& parameters, PanelHost& host,
                                          int graphIndex, const juce::String& key, FlightComputer* module,
                                          const juce::String& headerTag)
    : TablePanel (computer, headerTag, parameters, host, graphIndex, key),
      flightComputer (module)
{
    showBrand = false;
    builder.add (controls);
}

FlightComputerPanel::~FlightComputerPanel() = default;

void FlightComputerPanel::mouseDown (const juce::MouseEvent& e)
{
    // With no handler set, every press goes to the base class, presses on slots included.
    if (onSlotClick)
    {
        const int slot = slotAt (e.position);
        if (slot >= 0)
        {
            // Any button picks the slot; the menu may outlive this press.
            onSlotClick (slot);
            // Returning here keeps the base handling from seeing a press on a slot.
            return;
        }
    }
    PanelBase::mouseDown (e);
}

void FlightComputerPanel::resized()
{
    TablePanel::resized();
    // Runs after the base layout so that these sizes are the last ones applied: standard width, 46
    // pixels tall.
    for (auto* jack : builder.jacks)
        jack->setSize (Jack::standardWidth, jackHeight);
}

int FlightComputerPanel::litSlot() const
{
    if (flightComputer == nullptr)
        return 0;
    // Clamps whatever the module reports, so 9 lights slot 7 and -1 lights slot 0.
    return juce::jlimit (0, numSlots - 1, flightComputer->currentSlot.load (std::memory_order_relaxed));
}

void FlightComputerPanel::paintPanel (juce::Graphics& g)
{
    const int w = getWidth();
    sectionBox (g, { 8, 40, w - 16, 150 }, "PROGRAM");
    sectionBox (g, { 8, 200, w - 16, 156 }, "SLOTS");
    sectionBox (g, { 8, 358, w - 16, 66 }, "CONTROL");

    g.setColour (colours::textDim);
    g.setFont (noteFont());
    g.drawText ("MIDI PROGRAM CHANGE PICKS A SLOT", juce::Rectangle<int> (8, 426, w - 16, 10),
                juce::Justification::centred, true);

    // Read from the module at paint time, not from shownSlot.
    const int current = litSlot();
    g.setFont (uiFont (11.0f, juce::Font::bold));
    for (int s = 0; s < numSlots; ++s)
    {
        const auto square = slotSquare (s);
        const bool lit = s == current;
        const auto fill = lit ? colours::accent : colours::boxLine.withAlpha (0.45f);
        g.setColour (fill);
        g.fillEllipse (square.toFloat());
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.drawEllipse (square.toFloat(), 1.2f);
        // Its number reads on the slot however the finish colours it.
        g.setColour (readableOn (lit ? juce::Colours::black : colours::textDim,
                                 plateColourAt (square.getCentre().toFloat()).overlaidWith (fill)));
        // Slots are numbered from 1 on the panel and from 0 in code.
        g.drawText (juce::String (s + 1), square, juce::Justification::centred, true);
    }

    g.setColour (colours::textDim);
    g.setFont (noteFont());
    g.drawText ("CLICK A SLOT TO CHOOSE ITS PATCH", juce::Rectangle<int> (8, 336, w - 16, 10),
                juce::Justification::centred, true);
}

void FlightComputerPanel::showSlot (int slot)
{
    // shownSlot starts at -1, so the first feed always repaints.
    if (slot != shownSlot)
    {
        shownSlot = slot;
        repaint();
    }
}

std::unique_ptr<PanelBase> FlightComputerPanel::create (const PanelArgs& args)
{
    // A module of another type becomes a null pointer here, and litSlot treats that as slot 0.
    return std::make_unique<FlightComputerPanel> (args.parameters, args.host, args.graphIndex, args.key,
                                                  dynamic_cast<FlightComputer*> (&args.module), args.tag);
}

void FlightComputerPanel::feed (PanelBase& panel, const Module& module)
{
    // Passes the raw slot, unclamped; it is only compared with the last one seen.
    feedAs<FlightComputerPanel, FlightComputer> (panel, module,
                                                 [] (FlightComputerPanel& p, const FlightComputer& m)
                                                 { p.showSlot (m.currentSlot.load (std::memory_order_relaxed)); });
}

} // namespace velunk
