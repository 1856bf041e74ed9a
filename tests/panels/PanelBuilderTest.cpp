// The table-driven panel builder: what a table turns into, in which order,
// bound to which parameters and ports, and where layout() puts it.

#include "frame/Ports.h"
#include "panels/Controls.h"
#include "panels/Knobs.h"
#include "panels/PanelBuilder.h"
#include "processor/PluginProcessor.h"

#include "NullCableHost.h"

#include <gtest/gtest.h>

using namespace velunk;

namespace
{

// A stand-in plate holding the lamps a table names.
struct Plate : PanelBase
{
    Plate() : PanelBase ("PRISM", "", "A") {}
    Led lamps[3];
};

TEST (PanelBuilder, StampsATableChannelByChannelInTableOrder)
{
    VelunkProcessor processor;
    test::NullCableHost host;
    Plate plate;
    const int index = processor.indexForKey ("fltB");

    static const PanelPiece strip[] = {
        piece::knob ("#.freq", "FREQ #", 12, 52, 62, 84),
        piece::input (ports::flt::in::cv1, "CV", 252, 88),
        piece::output (ports::flt::out::out1, "OUT", 252, 128),
        piece::lamp (0, 226, 136, 22, 22),
    };
    PanelBuilder builder (plate, processor.parameters, host, index, "flt", "fltB");
    builder.add (strip, { &plate.lamps[0], &plate.lamps[1], &plate.lamps[2] }, { 3, 5, 124 });
    builder.layout();

    // Channel after channel, each in table order; the children stack so too.
    ASSERT_EQ (plate.getNumChildComponents(), 12);
    ASSERT_EQ (builder.jacks.size(), 6u);
    for (int c = 0; c < 3; ++c)
    {
        SCOPED_TRACE (c);
        auto* knob = dynamic_cast<LabeledKnob*> (plate.getChildComponent (4 * c));
        ASSERT_NE (knob, nullptr);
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
        EXPECT_EQ (out->getBounds(), juce::Rectangle<int> (252 + 5 * c, 128 + 124 * c, 34, 40));

        EXPECT_EQ (plate.getChildComponent (4 * c + 3), &plate.lamps[c]);
        EXPECT_EQ (plate.lamps[c].getBounds(), juce::Rectangle<int> (226 + 5 * c, 136 + 124 * c, 22, 22));
        EXPECT_TRUE (plate.lamps[c].isVisible());
    }
}

TEST (PanelBuilder, BindsBoxesAndSteppersAndLeavesJacksTheirOwnSize)
{
    VelunkProcessor processor;
    test::NullCableHost host;
    PanelBase plate ("WAVEFORM REACTOR", "", "");

    static const PanelPiece table[] = {
        piece::modeBox (".moddest", "OFF|> PITCH|> TIMBRE|> AMP", 152, 320, 130, 20),
        piece::stepper (".transpose", 188, 118, 96, 20),
        piece::output (ports::osc::out::sine, "SINE", 188, 390),
    };
    PanelBuilder builder (plate, processor.parameters, host, processor.indexForKey ("osc3"), "osc", "osc3");
    builder.add (table);

    // A jack that was resized keeps its own size when laid out again.
    builder.jacks[0]->setSize (10, 10);
    builder.layout();
    EXPECT_EQ (builder.jacks[0]->getBounds(), juce::Rectangle<int> (188, 390, 10, 10));

    auto* box = dynamic_cast<ModeBox*> (plate.getChildComponent (0));
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->paramId, "osc3.moddest");
    EXPECT_EQ (box->box.getNumItems(), 4);
    EXPECT_EQ (box->box.getItemText (3), "> AMP");
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (152, 320, 130, 20));

    auto* stepper = dynamic_cast<SemitoneStepper*> (plate.getChildComponent (1));
    ASSERT_NE (stepper, nullptr);
    EXPECT_EQ (stepper->paramId, "osc3.transpose");
    EXPECT_NE (stepper->param, nullptr);
}

TEST (PanelBuilder, ChannelMarkReadsAsTheChannelNumber)
{
    EXPECT_EQ (withChannel (".lev#", 0), ".lev1");
    EXPECT_EQ (withChannel ("#.freq", 2), "3.freq");
    EXPECT_EQ (withChannel ("CH #", 11), "CH 12");
    EXPECT_EQ (withChannel ("MIX", 4), "MIX");
}

} // namespace
