// The Contact Plate's pads, the Memory Core's CLEAR and the Flight Computer's
// slots under the synthetic mouse, through a real window; the Flight Computer
// column of a running editor after a program change.

#include "gui/GuiRig.h"
#include "gui/MenuRig.h"

#include "frame/ParameterHost.h"
#include "panels/NullPanelHost.h"
#include "look/PaletteGuard.h"
#include "panels/HandlerMouse.h"

#include <editor/PluginEditor.h>
#include <frame/Ports.h>
#include <frame/StateKeys.h>
#include <modules/ContactPlate.h>
#include <modules/MemoryCore.h>
#include <look/Palette.h>
#include <panels/ContactPlatePanel.h>
#include <panels/FlightComputerPanel.h>
#include <panels/MemoryCorePanel.h>
#include <panels/Controls.h>
#include <processor/Morpher.h>
#include <processor/PluginProcessor.h>

using velunk::rig::GuiTest;
namespace rig = velunk::rig;
using namespace velunk;
using Mods = juce::ModifierKeys;
using velunk::test::EditorMenuFixture;

namespace
{

using NoCables = test::NullPanelHost;

// A Contact Plate on a parameter tree, its panel in a window.
struct PlateRig : GuiTest
{
    test::ParameterHost host;
    NoCables cables;
    ContactPlate plate { host.params, "kbd" };
    std::unique_ptr<ContactPlatePanel> panel;

    void SetUp() override
    {
        GuiTest::SetUp();
        host.set ("kbd.glide", 0.0f); // the pitch jumps to each key
        plate.prepare (48000.0, 512);
        panel = std::make_unique<ContactPlatePanel> (host.params, cables, 0, "kbd", "", plate);
        panel->setSize (600, 432);
        showOnDesktop (*panel);
    }

    void TearDown() override
    {
        panel.reset();
        GuiTest::TearDown();
    }

    struct Touch
    {
        int key;
        bool held;
        bool retrigger;
        float pressure;
    };

    // What the module would take at its next block (the retrigger flag taken back).
    Touch take()
    {
        return { plate.key.load(), plate.held.load(), plate.retrigger.exchange (false), plate.pressure.load() };
    }
};

::testing::AssertionResult is (const PlateRig::Touch& t, int key, bool held, bool retrigger, float pressure)
{
    if (t.key == key && t.held == held && t.retrigger == retrigger && std::abs (t.pressure - pressure) < 1e-5f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "key " << t.key << ", held " << t.held << ", retrigger " << t.retrigger
                                         << ", pressure " << t.pressure;
}

TEST_F (PlateRig, PressesPlayThePadUnderThePointerAtItsHeight)
{
    const struct
    {
        juce::Point<float> at;
        Mods mods;
        int key;
        float pressure;
    } presses[] = {
        { { 20.0f, 150.0f }, Mods (Mods::leftButtonModifier), 0, 1.0f },
        { { 590.0f, 320.0f }, Mods (Mods::leftButtonModifier), 14, 0.1f },
        { { 57.9f, 235.0f }, Mods (Mods::leftButtonModifier), 0, 0.5f },
        { { 58.0f, 235.0f }, Mods (Mods::leftButtonModifier), 1, 0.5f },
        { { 300.0f, 200.0f }, Mods (Mods::rightButtonModifier), 7, 1.0f - 50.0f / 170.0f },
    };
    for (const auto& p : presses)
    {
        SCOPED_TRACE (p.at.toString());
        auto mouse = mouseOn (*panel);
        mouse.press (p.at, p.mods);
        EXPECT_TRUE (is (take(), p.key, true, true, p.pressure));
        EXPECT_EQ (panel->heldPad, p.key);
        mouse.release (p.at);
        // Let go: the key stays for the module's pitch.
        EXPECT_TRUE (is (take(), p.key, false, false, 0.0f));
        EXPECT_EQ (panel->heldPad, -1);
    }
}

TEST_F (PlateRig, SlidingOntoAnotherPadStrikesItAndWithinOneOnlyPresses)
{
    auto mouse = mouseOn (*panel);
    const float pad3 = 20.0f + 38.0f * 3.0f + 10.0f;
    mouse.press ({ pad3, 160.0f });
    EXPECT_TRUE (is (take(), 3, true, true, 1.0f - 10.0f / 170.0f));

    mouse.drag ({ pad3 + 20.0f, 235.0f });
    EXPECT_TRUE (is (take(), 3, true, false, 0.5f));

    mouse.drag ({ pad3 + 38.0f, 235.0f });
    EXPECT_TRUE (is (take(), 4, true, true, 0.5f));
    EXPECT_EQ (panel->heldPad, 4);

    // Out of the field the pad stays held at its last pressure.
    mouse.drag ({ pad3 + 38.0f, 400.0f });
    EXPECT_TRUE (is (take(), 4, true, false, 0.5f));

    mouse.release ({ pad3 + 38.0f, 400.0f });
    EXPECT_TRUE (is (take(), 4, false, false, 0.0f));
}

TEST_F (PlateRig, APressBesideThePadsPlaysNothingUntilItSlidesOntoOne)
{
    int contextMenus = 0;
    panel->onContextMenu = [&] (PanelBase*) { ++contextMenus; };

    auto mouse = mouseOn (*panel);
    mouse.press ({ 300.0f, 100.0f });
    EXPECT_TRUE (is (take(), 0, false, false, 0.0f));
    mouse.drag ({ 100.0f, 150.0f });
    EXPECT_TRUE (is (take(), 2, true, true, 1.0f));
    mouse.release ({ 100.0f, 150.0f });
    EXPECT_FALSE (plate.held.load());

    // The body has no context menu.
    mouse.rightClick ({ 300.0f, 100.0f });
    EXPECT_EQ (contextMenus, 0);
    EXPECT_TRUE (is (take(), 2, false, false, 0.0f));
}

TEST_F (PlateRig, AHeaderDragMovesThePanelAndPlaysNothing)
{
    juce::Array<DragPhase> phases;
    panel->onDrag = [&] (PanelBase*, DragPhase phase, juce::Point<int>) { phases.add (phase); };

    auto mouse = mouseOn (*panel);
    mouse.press ({ 300.0f, 20.0f });
    mouse.drag ({ 300.0f, 200.0f });
    mouse.release ({ 300.0f, 200.0f });
    EXPECT_EQ (phases, juce::Array<DragPhase> ({ DragPhase::press, DragPhase::move, DragPhase::release }));
    EXPECT_TRUE (is (take(), 0, false, false, 0.0f));
}

TEST_F (PlateRig, ThePadsPlayTheModule)
{
    const auto block = [this]
    {
        plate.process (512);
        return std::make_pair (plate.outputs[ports::kbd::out::pitch].buffer,
                               plate.outputs[ports::kbd::out::pulse].buffer);
    };

    auto mouse = mouseOn (*panel);
    mouse.press ({ 20.0f + 38.0f * 12.0f + 5.0f, 150.0f }); // the C an octave up
    auto [pitch, pulse] = block();
    EXPECT_FLOAT_EQ (pitch.back(), 1.2f);
    EXPECT_EQ (pulse.front(), 0.0f); // the gap of a new note
    EXPECT_EQ (pulse.back(), 10.0f);
    EXPECT_EQ (plate.lamp.load(), 1.0f);

    mouse.drag ({ 20.0f + 38.0f * 7.0f + 5.0f, 150.0f });
    std::tie (pitch, pulse) = block();
    EXPECT_FLOAT_EQ (pitch.back(), 0.7f);
    EXPECT_EQ (pulse.front(), 0.0f); // struck again
    EXPECT_EQ (pulse.back(), 10.0f);

    mouse.release ({ 20.0f + 38.0f * 7.0f + 5.0f, 150.0f });
    std::tie (pitch, pulse) = block();
    EXPECT_FLOAT_EQ (pitch.back(), 0.7f);
    EXPECT_EQ (pulse.back(), 0.0f);
    EXPECT_EQ (plate.lamp.load(), 0.0f);
}

//==============================================================================
TEST_F (GuiTest, ClearEmptiesTheTakeAndMovesNoSwitch)
{
    test::ParameterHost host;
    host.set ("loopA.rec", 1.0f);
    NoCables cables;
    MemoryCore core (host.params, "loopA");
    core.decode ("0:1.0:1,100:1.0:0,200:2.0:1,");
    ASSERT_EQ (core.noteCount.load(), 2);

    MemoryCorePanel panel (host.params, cables, 0, "loopA", "A", core);
    panel.setSize (600, 432);
    panel.setTransport (0.25f, 2, true);
    showOnDesktop (panel);

    mouseOn (panel).click (panel.clearButton.getBounds().getCentre().toFloat());
    dispatch();
    EXPECT_TRUE (core.takeSnapshot().empty());
    EXPECT_EQ (core.noteCount.load(), 0);
    EXPECT_EQ (host.get ("loopA.rec"), 1.0f);
    EXPECT_EQ (panel.noteCount, 2);

    // REC is a switch bound to its parameter.
    ToggleSwitch* rec = nullptr;
    for (auto* child : panel.getChildren())
        if (auto* toggle = dynamic_cast<ToggleSwitch*> (child); toggle != nullptr && toggle->paramId == "loopA.rec")
            rec = toggle;
    ASSERT_NE (rec, nullptr);
    mouseOn (panel).click (rec->getBounds().getCentre().toFloat());
    dispatch();
    EXPECT_EQ (host.get ("loopA.rec"), 0.0f);
}

TEST_F (GuiTest, FlightComputerSlotsAnswerAnyButtonAndTheRestGoesToThePlate)
{
    test::ParameterHost host;
    NoCables cables;
    FlightComputerPanel panel (host.params, cables, 0, "prgA", nullptr, {});
    panel.setSize (300, 660);
    juce::Array<int> slots;
    juce::Array<DragPhase> phases;
    panel.onSlotClick = [&] (int s) { slots.add (s); };
    panel.onDrag = [&] (PanelBase*, DragPhase phase, juce::Point<int>) { phases.add (phase); };
    showOnDesktop (panel);

    auto mouse = mouseOn (panel);
    mouse.click ({ 26.0f, 226.0f });
    mouse.rightClick ({ 230.0f, 300.0f });
    mouse.click ({ 52.0f, 240.0f }); // between the squares
    mouse.click ({ 150.0f, 20.0f }); // the header still moves the panel
    EXPECT_EQ (slots, juce::Array<int> ({ 0, 7 }));
    EXPECT_EQ (phases, juce::Array<DragPhase> ({ DragPhase::press, DragPhase::release }));
}

//==============================================================================
// The column of a running editor: a program change rendered through
// processBlock, one tick of the morpher, one tick of the display timer, and
// the column lights the new slot.
TEST_F (GuiTest, ColumnLightsTheSlotAProgramChangeReached)
{
    test::PaletteGuard palette;
    VelunkProcessor processor;
    processor.morpher->stopTimer();
    processor.prepareToPlay (48000.0, 512);
    auto editor = std::make_unique<VelunkEditor> (processor);
    editor->stopDisplayClock();
    rig::OnDesktop onDesktop (*editor);
    dispatch();

    // After the editor applied its finish: a lit slot is magenta.
    colours::accent = juce::Colour (0xFFFF00FF);
    colours::boxLine = juce::Colour (0xFF00FF00);

    auto& column = *editor->flightComputerPanel;
    column.setSize (300, 660); // the column's width, whether or not it is open
    EXPECT_TRUE (column.onSlotClick != nullptr);
    EXPECT_EQ (column.flightComputer, processor.prgModules[0]);

    const auto litSlots = [&]
    {
        const auto image = rig::paintToImage (column);
        juce::Array<int> lit;
        for (int s = 0; s < FlightComputerPanel::numSlots; ++s)
        {
            const auto c = rig::pixelAt (image,
                                         FlightComputerPanel::slotSquare (s).getPosition() + juce::Point<int> (5, 13));
            if (c.getRed() > 200 && c.getBlue() > 200 && c.getGreen() < 80)
                lit.add (s);
        }
        return lit;
    };

    editor->timerCallback();
    EXPECT_EQ (column.shownSlot, 0);
    EXPECT_EQ (litSlots(), juce::Array<int> ({ 0 }));

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::programChange (1, 5), 0);
    juce::AudioBuffer<float> buffer (2, 512);
    processor.processBlock (buffer, midi);

    // The audio thread has asked for the slot; only the morpher makes it current.
    editor->timerCallback();
    EXPECT_EQ (column.shownSlot, 0);

    processor.morpher->timerCallback();
    editor->timerCallback();
    EXPECT_EQ (column.shownSlot, 5);
    EXPECT_EQ (litSlots(), juce::Array<int> ({ 5 }));

    editor.reset();
}

// A press on a slot of the column opens that slot's menu; its pick names
// what the slot will load.
TEST_F (EditorMenuFixture, ASlotOfTheColumnOpensItsMenu)
{
    open();
    auto& column = *editor->flightComputerPanel;
    column.setSize (300, 660);
    const auto& state = processor.parameters.state;
    ASSERT_FALSE (state.hasProperty (stateKeys::programSlot (5)));

    // The column's holder is laid out by the case, not here: the press goes
    // straight to the panel's handler rather than through the window.
    test::HandlerMouse (column).click ({ 100.0f, 300.0f }); // the second square of the lower row
    dispatch();
    pickFromOpenMenu (1); // Roll fresh on next visit
    EXPECT_TRUE (state.hasProperty (stateKeys::programSlot (5)));
    EXPECT_EQ (state.getProperty (stateKeys::programSlot (5)).toString(), "");
    EXPECT_FALSE (state.hasProperty (stateKeys::programSlot (1)));
}

} // namespace
