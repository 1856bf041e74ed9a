// The panel widgets as the audio hears them: a prepared processor playing the
// default patch (oscillator into a low-pass gate opened by an envelope, out
// to The Bridge), and each widget turning its part of it.

#include "panels/Controls.h"
#include "panels/Knobs.h"

#include "HandlerMouse.h"
#include "modules/ModuleFixture.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using namespace velunk;
using velunk::test::HandlerMouse;
using velunk::test::peak;
using velunk::test::rms;

constexpr double rate = 48000.0;
constexpr int blockSize = 512;

class WidgetsAudio : public ::testing::Test
{
protected:
    WidgetsAudio() { processor.prepareToPlay (rate, blockSize); }

    // The left output of `blocks` blocks, with no MIDI.
    std::vector<float> play (int blocks)
    {
        std::vector<float> left;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            processor.processBlock (buffer, midi);
            left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }
        return left;
    }

    // One output of one module over `blocks` blocks.
    std::vector<float> playModule (const juce::String& key, int port, int blocks)
    {
        auto& module = *processor.graph.modules[(size_t) processor.indexForKey (key)];
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            processor.processBlock (buffer, midi);
            const auto& samples = module.outputs[(size_t) port].buffer;
            out.insert (out.end(), samples.begin(), samples.begin() + blockSize);
        }
        return out;
    }

    float raw (const juce::String& id) { return processor.parameters.getRawParameterValue (id)->load(); }

    void set (const juce::String& id, float plain)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    VelunkProcessor processor;
    velunk::test::BubbleHost bubbles;
};

// Makes a knob of one kind on the level of the gate and hands out its slider.
using MakeKnob = std::unique_ptr<juce::Component> (*) (VelunkProcessor&, RClickSlider*&);

const juce::String gateLevel = "lpgA1.level"; // 0..10, default 0

std::unique_ptr<juce::Component> labelledKnob (VelunkProcessor& owner, RClickSlider*& slider)
{
    auto knob = std::make_unique<LabeledKnob> (owner.parameters, owner.knobSets, gateLevel, "LEVEL", capRoleDefault);
    knob->setBounds (0, 0, 80, 93);
    slider = &knob->slider;
    return knob;
}

std::unique_ptr<juce::Component> miniKnob (VelunkProcessor& owner, RClickSlider*& slider)
{
    auto knob = std::make_unique<MiniKnob> (owner.parameters, owner.knobSets, gateLevel, capRoleDefault);
    knob->setBounds (0, 0, 24, 24);
    slider = &knob->slider;
    return knob;
}

class KnobsAudio : public WidgetsAudio, public ::testing::WithParamInterface<MakeKnob>
{
};

// Without a note the gate stays shut; its level knob, turned half way up,
// opens it.
TEST_P (KnobsAudio, KnobOpensTheGate)
{
    EXPECT_LT (peak (play (4)), 1e-6f);

    RClickSlider* slider = nullptr;
    auto knob = GetParam() (processor, slider);
    bubbles.take (*slider);

    HandlerMouse mouse (*slider);
    mouse.down ({ 10.0f, 10.0f });
    mouse.dragBy (0.0f, -125.0f); // half of the 250-pixel travel
    mouse.up();

    EXPECT_NEAR (raw (gateLevel), 5.0f, 1e-4f);
    EXPECT_GT (peak (play (10)), 0.05f);
}

INSTANTIATE_TEST_SUITE_P (Kinds, KnobsAudio, ::testing::Values (&labelledKnob, &miniKnob));

// One click on plus raises the oscillator a semitone.
TEST_F (WidgetsAudio, StepperTransposesTheOscillator)
{
    SemitoneStepper stepper (processor.parameters, "osc1.transpose");
    const auto before = velunk::test::zeroCrossingFrequency (playModule ("osc1", 0, 20), rate);

    HandlerMouse (stepper.plusButton).click ({ 5.0f, 5.0f });
    EXPECT_FLOAT_EQ (raw ("osc1.transpose"), 1.0f);

    const auto after = velunk::test::zeroCrossingFrequency (playModule ("osc1", 0, 20), rate);
    ASSERT_GT (before, 100.0);
    EXPECT_NEAR (after / before, std::exp2 (1.0 / 12.0), 0.003);
}

// Choosing the second order through the box drives the oscillator's folder
// harder.
TEST_F (WidgetsAudio, ModeBoxSwitchesTheOscillator)
{
    const juce::String order = "osc1.order"; // First, Higher
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter (order));
    ASSERT_NE (choice, nullptr);
    ModeBox mode (processor.parameters, order, choice->choices);

    const auto first = rms (playModule ("osc1", 0, 10));
    mode.box.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (raw (order), 1.0f);
    const auto higher = rms (playModule ("osc1", 0, 10));

    ASSERT_GT (first, 0.01);
    EXPECT_GT (std::abs (higher - first), 0.05 * first);
}

// A hold button writing the envelope's manual gate opens the low-pass gate
// while held and lets it close after the release.
TEST_F (WidgetsAudio, HoldButtonGatesTheEnvelopeWhileHeld)
{
    auto& envelope = *processor.envModules[0];
    HoldButton pulse ("PULSE");
    pulse.setBounds (0, 0, 40, 16);
    pulse.setVisible (true);
    pulse.onHold = [&envelope] (bool down) { envelope.manualGate[0].store (down); };

    EXPECT_LT (peak (play (4)), 1e-6f);

    HandlerMouse mouse (pulse);
    mouse.down ({ 10.0f, 8.0f });
    EXPECT_TRUE (envelope.manualGate[0].load());
    const auto held = playModule ("lpgA", 0, 20);
    EXPECT_GT (peak (held, held.size() - blockSize), 0.05f);

    mouse.up();
    EXPECT_FALSE (envelope.manualGate[0].load());
    const auto released = playModule ("lpgA", 0, 200); // 2.1 s
    EXPECT_LT (peak (released, released.size() - blockSize), 0.01f * peak (held, held.size() - blockSize));
}

} // namespace
