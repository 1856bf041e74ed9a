// A Thruster Array panel the editor made for its module: PULSE held plays the
// channel's envelope, which the editor's display timer shows on the strip's
// lamp; closing the editor with PULSE held lets the gate go.

#include "gui/GuiRig.h"

#include "look/PaletteGuard.h"
#include "panels/HandlerMouse.h"

#include <editor/PluginEditor.h>
#include <frame/Ports.h>
#include <frame/StateKeys.h>
#include <modules/ThrusterArray.h>
#include <panels/Controls.h>
#include <panels/EnvelopeAndGatePanels.h>
#include <processor/PluginProcessor.h>

#include <vector>

namespace rig = velunk::rig;
using velunk::rig::GuiTest;
using namespace velunk;

namespace
{

// Holds a Thruster Array panel's PULSE buttons inside a real editor and checks what follows.
// Rendering blocks and then calling the display timer by hand makes the lamp levels reflect the
// held gate. A press left held while the editor is destroyed must leave every manual gate off.
TEST_F (GuiTest, PulseHeldOnAPanelOfTheEditorLightsItsLampUntilTheEditorCloses)
{
    test::PaletteGuard palette;
    VelunkProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    processor.parameters.state.setProperty (stateKeys::opened, true, nullptr);
    const auto key = juce::String ("envB");
    auto& module = dynamic_cast<ThrusterArray&> (*processor.graph.modules[(size_t) processor.indexForKey (key)]);
    // A patched module runs in every block.
    processor.addCableAndPersist (
        { processor.indexForKey (key), ports::env::out::env2, processor.indexForKey ("osc1"), ports::osc::in::timbre });

    auto editor = std::make_unique<VelunkEditor> (processor);
    rig::OnDesktop onDesktop (*editor);
    dispatch();

    auto& panel = dynamic_cast<ThrusterArrayPanel&> (
        *editor->ensurePanel (editor->pool[(size_t) editor->poolIndex[key]]));
    std::vector<HoldButton*> pulses;
    for (auto* child : panel.getChildren())
        if (auto* pulse = dynamic_cast<HoldButton*> (child))
            pulses.push_back (pulse);
    // The test relies on child order matching channel order, so pulses[1] drives manualGate[1] and
    // leds[1].
    ASSERT_EQ (pulses.size(), 4u);

    const auto render = [&processor] (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);
        }
    };

    test::HandlerMouse second (*pulses[1]);
    second.down ({ 10.0f, 10.0f });
    // 20 blocks of 512 samples at 48 kHz is about 213 ms of audio, which gives the envelope time
    // to rise past 0.3 before the lamp is read.
    render (20);
    // Called directly so the lamps take the envelope's level now, without waiting for a real
    // timer.
    editor->timerCallback();
    EXPECT_TRUE (module.manualGate[1].load());
    EXPECT_GT (panel.leds[1].level, 0.3f);
    for (int c : { 0, 2, 3 })
        EXPECT_EQ (panel.leds[c].level, 0.0f) << c;

    second.up();
    EXPECT_FALSE (module.manualGate[1].load());

    // This temporary mouse is never released, so channel 3's gate is still held when the editor
    // goes.
    test::HandlerMouse (*pulses[3]).down ({ 10.0f, 10.0f });
    EXPECT_TRUE (module.manualGate[3].load());
    // The processor is told before the editor is destroyed, and the loop then checks all gates,
    // not just channel 3.
    processor.editorBeingDeleted (editor.get());
    editor.reset();
    for (auto& gate : module.manualGate)
        EXPECT_FALSE (gate.load());
}

} // namespace
