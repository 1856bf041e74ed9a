// The table-driven panel builder: what a table turns into, in which order,
// bound to which parameters and ports, and where layout() puts it.

#include "frame/Ports.h"
#include "panels/Controls.h"
#include "panels/Knobs.h"
#include "panels/PanelBuilder.h"
#include "processor/PluginProcessor.h"

#include "NullPanelHost.h"

#include <gtest/gtest.h>

using namespace velunk;

namespace
{

// A stand-in plate holding the lamps a table names.
struct Plate : PanelBase
{
    // The plate is built with an empty subtitle; the builder only needs it as a parent for the
    // children it adds.
    Plate() : PanelBase ("PRISM", "", "A") {}
    // The plate owns these lamps; the builder adds them as children and positions them, and never
    // creates its own. Channel c takes lamps[c] from the list handed to add.
    Led lamps[3];
};

TEST (PanelBuilder, StampsATableChannelByChannelInTableOrder)
{
    VelunkProcessor processor;
    test::NullPanelHost host;
    Plate plate;
    // Every jack the builder makes records this graph index as its module.
    const int index = processor.indexForKey ("fltB");

    // Positions in the table are for channel 0; the builder shifts them for each later channel.
    static const PanelPiece strip[] = {
        piece::knob ("#.freq", "FREQ #", 12, 52, 62, 84),
        piece::input (ports::flt::in::cv1, "CV", 252, 88),
        piece::output (ports::flt::out::out1, "OUT", 252, 128),
        piece::lamp (0, 226, 136, 22, 22),
    };
    PanelBuilder builder (plate, processor.parameters, host, index, "flt", "fltB");
    // The step list {3, 5, 124} gives three channels, each 5 px right and 124 px down from the one
    // before. Channel 2's knob therefore lands at (12 + 10, 52 + 248) = (22, 300).
    builder.add (strip, { &plate.lamps[0], &plate.lamps[1], &plate.lamps[2] }, { 3, 5, 124 });
    // Until layout runs, only the children and jack lists are checked, not bounds.
    builder.layout();

    // Channel after channel, each in table order; the children stack so too.
    ASSERT_EQ (plate.getNumChildComponents(), 12);
    // Each channel contributes one input jack and then one output jack, so jack 2c is channel c's
    // input.
    ASSERT_EQ (builder.jacks.size(), 6u);
    for (int c = 0; c < 3; ++c)
    {
        SCOPED_TRACE (c);
        // Four pieces per channel puts channel c's knob at child 4c, its jacks at 4c + 1 and 4c +
        // 2, and its lamp at 4c + 3.
        auto* knob = dynamic_cast<LabeledKnob*> (plate.getChildComponent (4 * c));
        ASSERT_NE (knob, nullptr);
        // "#.freq" becomes "2.freq" for c = 1 and is then prefixed with the module key, giving
        // "fltB2.freq".
        EXPECT_EQ (knob->paramId, "fltB" + juce::String (c + 1) + ".freq");
        EXPECT_EQ (knob->label.getText(), "FREQ " + juce::String (c + 1));
        EXPECT_NE (knob->param, nullptr);
        EXPECT_EQ (knob->getBounds(), juce::Rectangle<int> (12 + 5 * c, 52 + 124 * c, 62, 84));

        // Ports advance with the channel and take their kind from the port list.
        auto* cv = builder.jacks[(size_t) (2 * c)];
        auto* out = builder.jacks[(size_t) (2 * c + 1)];
        EXPECT_EQ (plate.getChildComponent (4 * c + 1), cv);
        EXPECT_EQ (cv->port, ports::flt::in::cv1 + c);
        EXPECT_EQ (cv->dir, Jack::input);
        EXPECT_EQ (cv->kind, Port::cv);
        EXPECT_EQ (out->port, ports::flt::out::out1 + c);
        EXPECT_EQ (out->kind, Port::audio);
        EXPECT_EQ (out->module, index);
        // The table gives only a position; the 34 x 40 size comes from the builder. Channel 1's
        // output therefore sits at (257, 252).
        EXPECT_EQ (out->getBounds(), juce::Rectangle<int> (252 + 5 * c, 128 + 124 * c, 34, 40));

        EXPECT_EQ (plate.getChildComponent (4 * c + 3), &plate.lamps[c]);
        EXPECT_EQ (plate.lamps[c].getBounds(), juce::Rectangle<int> (226 + 5 * c, 136 + 124 * c, 22, 22));
        EXPECT_TRUE (plate.lamps[c].isVisible());
    }
}

TEST (PanelBuilder, BindsBoxesAndSteppersAndLeavesJacksTheirOwnSize)
{
    VelunkProcessor processor;
    test::NullPanelHost host;
    PanelBase plate ("WAVEFORM REACTOR", "", "");

    // The item text is split at '|', so this box gets four items in the order listed.
    static const PanelPiece table[] = {
        piece::modeBox (".moddest", "OFF|> PITCH|> TIMBRE|> AMP", 152, 320, 130, 20),
        piece::stepper (".transpose", 188, 118, 96, 20),
        piece::output (ports::osc::out::sine, "SINE", 188, 390),
    };
    PanelBuilder builder (plate, processor.parameters, host, processor.indexForKey ("osc3"), "osc", "osc3");
    // With no lamps and no step list, the table is stamped once, so the box is child 0 and the
    // stepper child 1.
    builder.add (table);

    // A jack that was resized keeps its own size when laid out again.
    builder.jacks[0]->setSize (10, 10);
    builder.layout();
    EXPECT_EQ (builder.jacks[0]->getBounds(), juce::Rectangle<int> (188, 390, 10, 10));

    auto* box = dynamic_cast<ModeBox*> (plate.getChildComponent (0));
    ASSERT_NE (box, nullptr);
    // A name that starts with '.' is joined directly to the module key.
    EXPECT_EQ (box->paramId, "osc3.moddest");
    EXPECT_EQ (box->box.getNumItems(), 4);
    EXPECT_EQ (box->box.getItemText (3), "> AMP");
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (152, 320, 130, 20));

    auto* stepper = dynamic_cast<SemitoneStepper*> (plate.getChildComponent (1));
    ASSERT_NE (stepper, nullptr);
    EXPECT_EQ (stepper->paramId, "osc3.transpose");
    EXPECT_NE (stepper->param, nullptr);
}

TEST (PanelBuilder, SwitchesStageKnobsAndFadersBindAndBoxesMayListTheParametersOwnChoices)
{
    VelunkProcessor processor;
    test::NullPanelHost host;
    PanelBase plate ("ORBIT", "", "");

    static const PanelPiece table[] = {
        piece::toggle (".run", "RUN", 14, 266, 58, 22),
        piece::miniKnob (".s#", 40, 80, 34, 34),
        piece::modeBox (".scale", "", 14, 344, 108, 20),
    };
    PanelBuilder builder (plate, processor.parameters, host, processor.indexForKey ("rotB"), "rot", "rotB");
    // The step list {2, 36, 0} gives two channels side by side, so three pieces become six
    // children.
    builder.add (table, {}, { 2, 36, 0 });
    builder.layout();
    ASSERT_EQ (plate.getNumChildComponents(), 6);

    auto* run = dynamic_cast<ToggleSwitch*> (plate.getChildComponent (0));
    ASSERT_NE (run, nullptr);
    EXPECT_EQ (run->paramId, "rotB.run");
    EXPECT_EQ (run->getButtonText(), "RUN");
    EXPECT_TRUE (run->getClickingTogglesState());
    // The notification is sent synchronously, so the switch's write has reached the parameter
    // before the next line reads it.
    run->setToggleState (true, juce::sendNotificationSync);
    EXPECT_GT (processor.parameters.getRawParameterValue ("rotB.run")->load(), 0.5f);

    // Child 4 is channel 1's second piece, the mini knob, placed 36 px right at x 76.
    auto* stage2 = dynamic_cast<MiniKnob*> (plate.getChildComponent (4));
    ASSERT_NE (stage2, nullptr);
    EXPECT_EQ (stage2->paramId, "rotB.s2");
    EXPECT_EQ (stage2->getBounds(), juce::Rectangle<int> (76, 80, 34, 34));

    // An empty item list shows the parameter's own choices, in order.
    auto* scale = dynamic_cast<ModeBox*> (plate.getChildComponent (2));
    ASSERT_NE (scale, nullptr);
    const auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter ("rotB.scale"));
    ASSERT_NE (choice, nullptr);
    ASSERT_EQ (scale->box.getNumItems(), choice->choices.size());
    for (int i = 0; i < choice->choices.size(); ++i)
        EXPECT_EQ (scale->box.getItemText (i), choice->choices[i]);
    // Combo box ids start at 1, so the selected id is the choice index plus one.
    EXPECT_EQ (scale->box.getSelectedId(), choice->getIndex() + 1);

    PanelBase bank ("SPECTRA", "", "");
    static const PanelPiece bands[] = { piece::fader (".b#", 18, 84, 28, 150) };
    PanelBuilder faders (bank, processor.parameters, host, processor.indexForKey ("spcA"), "spc", "spcA");
    // Sixteen channels of a single fader make child 15 the last one; channel 15's "#" reads as 16.
    faders.add (bands, {}, { 16, 35, 0 });
    auto* last = dynamic_cast<Fader*> (bank.getChildComponent (15));
    ASSERT_NE (last, nullptr);
    EXPECT_EQ (last->paramId, "spcA.b16");
    EXPECT_TRUE (last->isVertical());
    EXPECT_EQ (last->getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_NE (last->attachment, nullptr);
}

TEST (PanelBuilder, ChannelMarkReadsAsTheChannelNumber)
{
    // The channel index is zero-based but shown one-based. Text without '#' passes through
    // unchanged.
    EXPECT_EQ (withChannel (".lev#", 0), ".lev1");
    EXPECT_EQ (withChannel ("#.freq", 2), "3.freq");
    EXPECT_EQ (withChannel ("CH #", 11), "CH 12");
    EXPECT_EQ (withChannel ("MIX", 4), "MIX");
}

// Switches bind like knobs, hold buttons bind nothing; both are listed in the
// order they were made. A channel owning two inputs strides by two through
// the input list while its output takes the next port.
TEST (PanelBuilder, MakesSwitchesAndHoldButtonsAndStridesThroughPortLists)
{
    VelunkProcessor processor;
    test::NullPanelHost host;
    PanelBase plate ("UTILITY BAY", "", "");

    static const PanelPiece table[] = {
        piece::toggle ("#.run", "RUN #", 10, 10, 40, 20),
        piece::holdButton ("PULSE", 60, 10, 40, 20),
        piece::input (ports::mm::in::mod1, "MOD", 100, 50),
        piece::output (ports::mm::out::out1, "OUT", 150, 50),
    };
    PanelBuilder builder (plate, processor.parameters, host, processor.indexForKey ("mmC"), "mm", "mmC");
    // The steps {3, 0, 96, 2, 1} mean three channels 96 px apart vertically, inputs advancing two
    // ports per channel and outputs one.
    builder.add (table, {}, { 3, 0, 96, 2, 1 });
    builder.layout();

    ASSERT_EQ (builder.toggles.size(), 3u);
    ASSERT_EQ (builder.holdButtons.size(), 3u);
    for (int c = 0; c < 3; ++c)
    {
        SCOPED_TRACE (c);
        auto* toggle = builder.toggles[(size_t) c];
        // The toggle, hold button and two jacks make four children per channel.
        EXPECT_EQ (plate.getChildComponent (4 * c), toggle);
        EXPECT_EQ (toggle->paramId, "mmC" + juce::String (c + 1) + ".run");
        EXPECT_EQ (toggle->getButtonText(), "RUN " + juce::String (c + 1));
        // Channel 2's toggle sits at y 10 + 192 = 202.
        EXPECT_EQ (toggle->getBounds(), juce::Rectangle<int> (10, 10 + 96 * c, 40, 20));
        EXPECT_EQ (plate.getChildComponent (4 * c + 1), builder.holdButtons[(size_t) c]);
        EXPECT_EQ (builder.holdButtons[(size_t) c]->getButtonText(), "PULSE");

        // Channel 2's input is mod1 + 4 while its output is out1 + 2.
        EXPECT_EQ (builder.jacks[(size_t) (2 * c)]->port, ports::mm::in::mod1 + 2 * c);
        EXPECT_EQ (builder.jacks[(size_t) (2 * c + 1)]->port, ports::mm::out::out1 + c);
    }
}

} // namespace
