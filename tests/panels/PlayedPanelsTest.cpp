// The Vector Field, Memory Core, Contact Plate and Flight Computer panels
// apart from drawing: the pad and pressure table, the field's dots, the take
// line, the slot squares, the live setters, and the panels following (and,
// for CLEAR, acting on) a prepared processor's modules.

#include "LiveRig.h"
#include "HandlerMouse.h"

#include <frame/Ports.h>
#include <modules/ContactPlate.h>
#include <modules/FlightComputer.h>
#include <modules/MemoryCore.h>
#include <modules/VectorField.h>
#include <look/Palette.h>
#include <panels/ContactPlatePanel.h>
#include <panels/Controls.h>
#include <panels/FlightComputerPanel.h>
#include <panels/MemoryCorePanel.h>
#include <panels/VectorFieldPanel.h>

#include <gtest/gtest.h>

using namespace velunk;
using velunk::test::LiveRig;

namespace
{

//==============================================================================
TEST (ContactPlatePanel, PadAndPressureFollowThePointerInsideTheField)
{
    // The field runs from x 20 to 590 and from y 150 to 320, both ends included. The 570 px width
    // holds 15 pads of 38 px, so x 58 starts pad 1, and x 590 gives 15, which is held at pad 14.
    // Pressure is 1 - (y - 150) / 170, floored at 0.1: y 235 gives 0.5, and y 303 reaches 0.1.
    const struct
    {
        float x, y;
        bool inside;
        int pad;
        float pressure;
    } cases[] = {
        { 20.0f, 150.0f, true, 0, 1.0f },   // top-left corner: C at full pressure
        { 590.0f, 320.0f, true, 14, 0.1f }, // bottom-right corner: D at the floor
        { 57.9f, 200.0f, true, 0, 1.0f - 50.0f / 170.0f },
        { 58.0f, 200.0f, true, 1, 1.0f - 50.0f / 170.0f },
        { 300.0f, 235.0f, true, 7, 0.5f },
        { 300.0f, 303.0f, true, 7, 0.1f }, // the floor holds from y 303 down
        { 19.9f, 200.0f, false, -1, 0.0f },
        { 590.1f, 200.0f, false, -1, 0.0f },
        { 300.0f, 149.9f, false, -1, 0.0f },
        { 300.0f, 320.1f, false, -1, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        EXPECT_EQ (ContactPlatePanel::inPadField ({ c.x, c.y }), c.inside);
        if (! c.inside)
            continue;
        EXPECT_EQ (ContactPlatePanel::padAt (c.x), c.pad);
        EXPECT_NEAR (ContactPlatePanel::pressureAt (c.y), c.pressure, 1e-6f);
    }

    // The fifteen pads name a chromatic run from C, wrapping back to C after B.
    const juce::StringArray names { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B", "C", "C#", "D" };
    for (int k = 0; k < ContactPlatePanel::numPads; ++k)
        EXPECT_EQ (ContactPlatePanel::padName (k), names[k]);
}

TEST (ContactPlatePanel, DestroyedWhileAPadIsHeldLetsTheNoteGo)
{
    LiveRig rig;
    auto& plate = dynamic_cast<ContactPlate&> (rig.module ("kbd"));
    {
        // The panel lives only inside this block, so its destructor runs while the pad is still
        // pressed. x 100 falls on pad (100 - 20) / 38 = 2, which is the key that stays set after
        // release.
        auto panel = rig.panel<ContactPlatePanel> ("kbd");
        velunk::test::HandlerMouse (*panel).down ({ 100.0f, 200.0f });
        EXPECT_TRUE (plate.held.load());
        EXPECT_GT (plate.pressure.load(), 0.0f);
    }
    EXPECT_FALSE (plate.held.load());
    EXPECT_EQ (plate.pressure.load(), 0.0f);
    EXPECT_EQ (plate.key.load(), 2); // the pitch stays on the last key
}

TEST (ContactPlatePanel, LampFollowsTheHeldPad)
{
    LiveRig rig;
    rig.place ("kbd", 0);
    auto panel = rig.panel<ContactPlatePanel> ("kbd");
    velunk::test::HandlerMouse mouse (*panel);

    // x 400 lands on pad 10. The lamp is checked only after a render and a feed, so it reflects
    // what the module reports rather than the press itself.
    mouse.down ({ 400.0f, 160.0f });
    rig.render();
    rig.feed (*panel, "kbd");
    EXPECT_EQ (panel->lamp.level, 1.0f);

    mouse.up();
    rig.render();
    rig.feed (*panel, "kbd");
    EXPECT_EQ (panel->lamp.level, 0.0f);
}

//==============================================================================
TEST (VectorFieldPanel, DotsStandOnTheFieldFrontAtTheTop)
{
    using S = VectorFieldPanel::SourceState;
    // A state is level, x, y. The field's front centre is (461, 165); x of ±1 moves the dot 111 px
    // sideways, and y of +1 moves it 105 px up the screen. The radius grows from 4 at level 0 to 9
    // at level 1.
    EXPECT_EQ (VectorFieldPanel::dotCentre (S { 0.0f, 0.0f, 0.0f }), juce::Point<float> (461.0f, 165.0f));
    EXPECT_EQ (VectorFieldPanel::dotCentre (S { 1.0f, 1.0f, -1.0f }), juce::Point<float> (572.0f, 270.0f));
    EXPECT_EQ (VectorFieldPanel::dotCentre (S { 1.0f, -1.0f, 1.0f }), juce::Point<float> (350.0f, 60.0f));
    EXPECT_EQ (VectorFieldPanel::dotRadius (S { 0.0f, 0.0f, 0.0f }), 4.0f);
    EXPECT_EQ (VectorFieldPanel::dotRadius (S { 1.0f, 0.0f, 0.0f }), 9.0f);

    // The repaint area holds the largest dot, outline included, in every corner.
    for (const float x : { -1.0f, 1.0f })
        for (const float y : { -1.0f, 1.0f })
        {
            const S s { 1.0f, x, y };
            const auto c = VectorFieldPanel::dotCentre (s);
            // The extra 1.2 px covers the dot's outline.
            const float r = VectorFieldPanel::dotRadius (s) + 1.2f;
            EXPECT_TRUE (VectorFieldPanel::fieldRepaintArea().toFloat().contains ({ c.x - r, c.y - r, 2 * r, 2 * r }));
        }
}

TEST (VectorFieldPanel, SourcesAreStoredPastTheirThresholdsOnly)
{
    LiveRig rig;
    auto panel = rig.panel<VectorFieldPanel> ("rtrA");
    auto& s = panel->sourceStates[2];

    // Neither a level change of 0.019 nor position changes of 0.009 are stored. Once the level
    // moves by 0.021, x is stored along with it even though its own change is only 0.005.
    panel->setSource (2, 0.019f, 0.009f, -0.009f);
    EXPECT_EQ (s.level, 0.0f);
    EXPECT_EQ (s.x, 0.0f);

    panel->setSource (2, 0.021f, 0.005f, 0.0f);
    EXPECT_EQ (s.level, 0.021f); // all three stored together
    EXPECT_EQ (s.x, 0.005f);

    // A y change of 0.016 passes the position step and is stored on its own.
    panel->setSource (2, 0.021f, 0.005f, -0.016f);
    EXPECT_EQ (s.y, -0.016f);

    const auto before = panel->sourceStates;
    // Indices 4 and -1 lie outside the four sources and leave every state as it was.
    panel->setSource (4, 1.0f, 1.0f, 1.0f);
    panel->setSource (-1, 1.0f, 1.0f, 1.0f);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ (panel->sourceStates[i].level, before[i].level);
}

TEST (VectorFieldPanel, DotsFollowTheSourcesOfARunningField)
{
    LiveRig rig;
    rig.place ("osc1", 0);
    rig.place ("rtrA", 1);
    for (int i = 0; i < 4; ++i)
    {
        // All four inputs take the same oscillator, but each source gets its own rate, 3 through
        // 6, and the same radius.
        rig.cable ("osc1", ports::osc::out::final, "rtrA", ports::rtr::in::in1 + i);
        rig.set ("rtrA" + juce::String (i + 1) + ".rate", 3.0f + (float) i);
        rig.set ("rtrA" + juce::String (i + 1) + ".radius", 8.0f);
    }

    auto panel = rig.panel<VectorFieldPanel> ("rtrA");
    auto& field = dynamic_cast<VectorField&> (rig.module ("rtrA"));
    float travelled = 0.0f;
    for (int block = 0; block < 60; ++block)
    {
        const auto before = panel->sourceStates;
        rig.render();
        rig.feed (*panel, "rtrA");
        for (size_t i = 0; i < 4; ++i)
        {
            const auto& s = panel->sourceStates[i];
            // The tolerances match the store steps, so a fed state may lag the module's atomics by
            // no more than one step.
            ASSERT_NEAR (s.level, field.lamps[i].load(), 0.02f + 1e-6f) << "source " << i << " block " << block;
            ASSERT_NEAR (s.x, field.posX[i].load(), 0.01f + 1e-6f);
            ASSERT_NEAR (s.y, field.posY[i].load(), 0.01f + 1e-6f);
            travelled += std::abs (s.x - before[i].x) + std::abs (s.y - before[i].y);
        }
    }
    // The summed movement rules out dots that stayed within tolerance only because nothing moved.
    EXPECT_GT (travelled, 1.0f);
    EXPECT_GT (panel->sourceStates[0].level, 0.1f);
}

//==============================================================================
TEST (MemoryCorePanel, TakeLineCountsWithoutASingular)
{
    // The count never uses a singular, and zero swaps the line for a prompt.
    EXPECT_EQ (MemoryCorePanel::takeText (1), "1 notes recorded");
    EXPECT_EQ (MemoryCorePanel::takeText (37), "37 notes recorded");
    EXPECT_EQ (MemoryCorePanel::takeText (0), "empty  -  arm REC and play");
}

TEST (MemoryCorePanel, TransportIsStoredWhenThePhaseMovesPastItsStepOrAnythingElseChanges)
{
    LiveRig rig;
    auto panel = rig.panel<MemoryCorePanel> ("loopA");
    // The phase steps follow live::setTransport: 0.003 is not stored, 0.005 is, and a count or
    // flag change stores the phase with it.
    panel->setTransport (0.5f, 3, false);
    panel->setTransport (0.503f, 3, false);
    EXPECT_EQ (panel->phase, 0.5f);
    panel->setTransport (0.505f, 3, false);
    EXPECT_EQ (panel->phase, 0.505f);
    panel->setTransport (0.506f, 4, true);
    EXPECT_EQ (panel->phase, 0.506f);
    EXPECT_EQ (panel->noteCount, 4);
    EXPECT_TRUE (panel->recording);

    // What a stored transport repaints holds the display, the playhead from
    // one end to the other, and the count line under the display.
    const auto box = MemoryCorePanel::takeBox();
    // The playhead is 2 px wide and centred on the display's ends, x 20 and 20 + 546 = 566, so the
    // box must reach one pixel past each end.
    for (const juce::Rectangle<int> shown : { juce::Rectangle<int> (20, 146, 546, 40),   // display
                                              juce::Rectangle<int> (19, 147, 2, 38),     // playhead at 0
                                              juce::Rectangle<int> (565, 147, 2, 38),    // playhead at 1
                                              juce::Rectangle<int> (20, 188, 240, 10) }) // count line
        EXPECT_TRUE (box.contains (shown)) << shown.toString();
}

TEST (MemoryCorePanel, RecLightsInTheRedOfItsFinishAndTheBoxesListTheChoicesInOrder)
{
    LiveRig rig;
    auto panel = rig.panel<MemoryCorePanel> ("loopC");
    auto* rec = test::boundChild<ToggleSwitch> (*panel, "loopC.rec");
    ASSERT_NE (rec, nullptr);
    EXPECT_EQ (rec->findColour (juce::TextButton::buttonOnColourId), colours::capRed);
    EXPECT_TRUE (rec->getClickingTogglesState());

    auto* bars = test::boundChild<ModeBox> (*panel, "loopC.bars");
    ASSERT_NE (bars, nullptr);
    // The plain value 3 selects the choice shown as "8 BARS".
    rig.set ("loopC.bars", 3.0f);
    EXPECT_EQ (bars->box.getText(), "8 BARS");
    EXPECT_EQ (test::boundChild<ModeBox> (*panel, "loopC.quant")->box.getItemText (0), "FREE");
}

TEST (MemoryCorePanel, CountFollowsARecordingAndClearEmptiesTheTake)
{
    LiveRig rig;
    rig.place ("loopA", 0);
    rig.cable ("midi", ports::midi::out::pitch, "loopA", ports::loop::in::pitchIn);
    rig.cable ("midi", ports::midi::out::pulse, "loopA", ports::loop::in::gateIn);
    rig.set ("loopA.rec", 1.0f);
    rig.set ("loopA.play", 1.0f);

    auto panel = rig.panel<MemoryCorePanel> ("loopA");
    auto& core = dynamic_cast<MemoryCore&> (rig.module ("loopA"));

    // Each note is rendered on and then off, with a feed after each pair, so the panel follows the
    // module's count as it grows.
    for (int note = 0; note < 3; ++note)
    {
        juce::MidiBuffer on, off;
        on.addEvent (juce::MidiMessage::noteOn (1, 60 + note, (juce::uint8) 100), 0);
        off.addEvent (juce::MidiMessage::noteOff (1, 60 + note), 0);
        rig.render (4, on);
        rig.render (4, off);
        rig.feed (*panel, "loopA");
    }
    EXPECT_EQ (core.noteCount.load(), 3);
    EXPECT_EQ (panel->noteCount, 3);
    EXPECT_TRUE (panel->recording);
    // 0.004 lies below the phase store step, so the panel's phase is within one step of the
    // module's.
    EXPECT_NEAR (panel->phase, core.transportPhase.load(), 0.004f + 1e-6f);
    EXPECT_GT (panel->phase, 0.0f);

    // CLEAR empties the module's take directly, and the panel's count changes only on the next
    // feed.
    panel->clearButton.onClick();
    EXPECT_TRUE (core.takeSnapshot().empty());
    EXPECT_EQ (core.noteCount.load(), 0);
    EXPECT_EQ (panel->noteCount, 3); // until the next tick brings the module's count
    EXPECT_GT (rig.processor.parameters.getRawParameterValue ("loopA.rec")->load(), 0.5f); // CLEAR moves no switch

    rig.render();
    rig.feed (*panel, "loopA");
    EXPECT_EQ (panel->noteCount, 0);
}

//==============================================================================
TEST (FlightComputerPanel, SlotSquaresTakeTheirLeftAndTopEdgesOnly)
{
    // The squares are 26 px on a 62 px pitch, four columns by two rows, with slot = row * 4 +
    // column. Slot 0 covers [26, 52) by [226, 252); (212, 288) is column 3, row 1, giving slot 7;
    // the gaps give -1.
    const struct
    {
        float x, y;
        int slot;
    } cases[] = {
        { 26.0f, 226.0f, 0 },  { 51.9f, 251.9f, 0 }, { 52.0f, 240.0f, -1 }, { 40.0f, 252.0f, -1 },
        { 212.0f, 288.0f, 7 }, { 88.0f, 300.0f, 5 }, { 150.0f, 230.0f, 2 }, { 25.9f, 230.0f, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (FlightComputerPanel::slotAt ({ c.x, c.y }), c.slot) << c.x << ", " << c.y;
}

TEST (FlightComputerPanel, PressesOnSlotsGoToTheEditorAndTheRestToThePlate)
{
    LiveRig rig;
    auto panel = rig.panel<FlightComputerPanel> ("prgA");
    ASSERT_NE (panel, nullptr);
    panel->setSize (300, 660);

    int contextMenus = 0;
    panel->onContextMenu = [&] (PanelBase*) { ++contextMenus; };

    // Without a slot callback a slot is plate like the rest of the body.
    velunk::test::HandlerMouse (*panel).click ({ 30.0f, 230.0f }, velunk::test::rightButton);
    EXPECT_EQ (contextMenus, 1);

    std::vector<int> clicked;
    panel->onSlotClick = [&] (int slot) { clicked.push_back (slot); };
    velunk::test::HandlerMouse (*panel).click ({ 30.0f, 230.0f });
    // A right press on slot 7 also goes to the slot callback, but (55, 240) lies in the gap after
    // slot 0 and reaches the context menu.
    velunk::test::HandlerMouse (*panel).click ({ 215.0f, 290.0f }, velunk::test::rightButton);
    velunk::test::HandlerMouse (*panel).click ({ 55.0f, 240.0f }, velunk::test::rightButton);
    EXPECT_EQ (clicked, (std::vector<int> { 0, 7 }));
    EXPECT_EQ (contextMenus, 2);
}

TEST (FlightComputerPanel, LightsTheCurrentSlotWithinTheEightAndFollowsItOnlyWhenItChanges)
{
    LiveRig rig;
    auto panel = rig.panel<FlightComputerPanel> ("prgA");
    auto& computer = dynamic_cast<FlightComputer&> (rig.module ("prgA"));

    // The lit slot is the current slot held to 0..7 (12 lights 7, -3 lights 0), while shownSlot
    // keeps the raw value the feed brings.
    const std::pair<int, int> cases[] = { { 0, 0 }, { 5, 5 }, { 7, 7 }, { 12, 7 }, { -3, 0 } };
    for (auto [current, lit] : cases)
    {
        computer.currentSlot.store (current);
        EXPECT_EQ (panel->litSlot(), lit) << current;
        rig.feed (*panel, "prgA");
        EXPECT_EQ (panel->shownSlot, current);
    }

    FlightComputerPanel alone (rig.processor.parameters, rig.host, rig.processor.indexForKey ("prgA"), "prgA", nullptr,
                               {});
    // Built directly and never fed, the panel lights slot 0, keeps shownSlot at -1 and has an
    // empty tag.
    EXPECT_EQ (alone.litSlot(), 0);
    EXPECT_EQ (alone.shownSlot, -1);
    EXPECT_TRUE (alone.tag.isEmpty());
}

} // namespace
