// Where the table panels put their jacks, knobs, boxes and lamps, what they
// bind, and the order the editor meets their jacks in.

#include "frame/ModuleKinds.h"
#include "frame/Ports.h"
#include "panels/BridgePanel.h"
#include "panels/BulkheadPanel.h"
#include "panels/ConfluxPanel.h"
#include "panels/Controls.h"
#include "panels/DelayAndReverbPanels.h"
#include "panels/DopplerPanel.h"
#include "panels/EnvelopeAndGatePanels.h"
#include "panels/Knobs.h"
#include "panels/OscillatorPanels.h"
#include "panels/PanelRegistry.h"
#include "panels/PrismPanel.h"
#include "panels/PulsarPanel.h"
#include "panels/TranslatorPanel.h"
#include "panels/UncertaintyDrivePanel.h"
#include "processor/PluginProcessor.h"

#include "NullPanelHost.h"
#include "PanelArgsFor.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace velunk;

namespace
{

// Each panel is built for a module key and kept alive in panels. References returned by show
// therefore stay valid for the rest of the test, even as more panels are added.
struct Panels : ::testing::Test
{
    // The panel of a module key, laid out on its plate as the editor does.
    PanelBase& show (const juce::String& key)
    {
        // Every panel gets the tag "C" and the editor's plate size of 300 by 432, which triggers
        // its layout.
        panels.push_back (createPanel (test::panelArgsFor (processor, host, key, "C")));
        panels.back()->setSize (300, 432);
        return *panels.back();
    }

    template <typename Widget>
    static Widget& bound (PanelBase& panel, const juce::String& paramId)
    {
        // Only direct children are searched, and the first widget of the given type bound to the
        // ID wins.
        for (auto* child : panel.getChildren())
            if (auto* w = dynamic_cast<Widget*> (child))
                if (w->paramId == paramId)
                    return *w;
        // A reference cannot be null, so a miss records a failure and throws, ending the test
        // there.
        ADD_FAILURE() << "no widget bound to " << paramId;
        throw std::runtime_error ("missing widget");
    }

    // Returns the direct children that are jacks, in child order, which is the order they were
    // added.
    static std::vector<Jack*> jacksOf (PanelBase& panel)
    {
        std::vector<Jack*> jacks;
        for (auto* child : panel.getChildren())
            if (auto* jack = dynamic_cast<Jack*> (child))
                jacks.push_back (jack);
        return jacks;
    }

    VelunkProcessor processor;
    test::NullPanelHost host;
    std::vector<std::unique_ptr<PanelBase>> panels;
};

// One expected jack: its legend, direction, port index and top-left corner. The size is checked as
// a fixed 34 by 40.
struct JackAt
{
    const char* label;
    Jack::Dir dir;
    int port;
    int x, y;
};

constexpr auto in = Jack::input;
constexpr auto out = Jack::output;

struct JackOrder
{
    const char* key;
    std::vector<JackAt> jacks;
};

// Each panel's jacks in the order the editor collects them (the order they
// stack on the plate), with their ports and corners. Laid out by hand in rows
// and columns, which the formatter would re-pack.
// clang-format off
const JackOrder jackOrders[] = {
    { "midi", { { "PITCH", out, ports::midi::out::pitch, 48, 76 },
                { "PULSE", out, ports::midi::out::pulse, 48, 148 },
                { "VEL", out, ports::midi::out::vel, 48, 220 } } },
    { "out", { { "1", in, ports::out::in::in1, 14, 70 },
               { "2", in, ports::out::in::in2, 14, 142 },
               { "3", in, ports::out::in::in3, 14, 214 },
               { "4", in, ports::out::in::in4, 14, 286 } } },
    { "osc24", { { "1.2V/OCT", in, ports::osc::in::pitch, 186, 168 },
                 { "TIMBRE", in, ports::osc::in::timbre, 226, 168 },
                 { "MOD", out, ports::osc::out::modosc, 142, 390 },
                 { "SINE", out, ports::osc::out::sine, 188, 390 },
                 { "OUT", out, ports::osc::out::final, 234, 390 } } },
    { "twsA", { { "1.2V/OCT", in, ports::tws::in::pitch, 190, 176 },
                { "TWIST", in, ports::tws::in::twist, 230, 176 },
                { "OUT", out, ports::tws::out::final, 238, 386 },
                { "MOD", out, ports::tws::out::modosc, 190, 386 } } },
    { "fltX", { { "IN", in, ports::flt::in::in1, 252, 48 },
                { "CV", in, ports::flt::in::cv1, 252, 88 },
                { "OUT", out, ports::flt::out::out1, 252, 128 },
                { "IN", in, ports::flt::in::in2, 252, 172 },
                { "CV", in, ports::flt::in::cv2, 252, 212 },
                { "OUT", out, ports::flt::out::out2, 252, 252 },
                { "IN", in, ports::flt::in::in3, 252, 296 },
                { "CV", in, ports::flt::in::cv3, 252, 336 },
                { "OUT", out, ports::flt::out::out3, 252, 376 } } },
    { "souX", { { "WHITE", out, ports::sou::out::white, 24, 58 },
                { "PINK", out, ports::sou::out::pink, 72, 58 },
                { "RED", out, ports::sou::out::red, 120, 58 },
                { "CV", in, ports::sou::in::rateCv1, 76, 132 },
                { "OUT", out, ports::sou::out::fluct1, 114, 132 },
                { "CV", in, ports::sou::in::rateCv2, 76, 196 },
                { "OUT", out, ports::sou::out::fluct2, 114, 196 },
                { "PULSE", in, ports::sou::in::qrvPulse, 80, 276 },
                { "OUT", out, ports::sou::out::qrv, 124, 276 },
                { "IN 1", in, ports::sou::in::srvPulse1, 76, 354 },
                { "OUT 1", out, ports::sou::out::srv1, 112, 354 },
                { "IN 2", in, ports::sou::in::srvPulse2, 150, 354 },
                { "OUT 2", out, ports::sou::out::srv2, 186, 354 } } },
    { "shfB", { { "IN", in, ports::shf::in::in, 120, 300 },
                { "CV", in, ports::shf::in::cv, 160, 300 },
                { "UP", out, ports::shf::out::up, 120, 372 },
                { "DOWN", out, ports::shf::out::down, 164, 372 },
                { "RING", out, ports::shf::out::ring, 208, 372 } } },
    { "envX", { { "TRIG", in, ports::env::in::trig1, 14, 84 },
                { "OUT", out, ports::env::out::env1, 248, 84 },
                { "TRIG", in, ports::env::in::trig2, 14, 180 },
                { "OUT", out, ports::env::out::env2, 248, 180 },
                { "TRIG", in, ports::env::in::trig3, 14, 276 },
                { "OUT", out, ports::env::out::env3, 248, 276 },
                { "TRIG", in, ports::env::in::trig4, 14, 372 },
                { "OUT", out, ports::env::out::env4, 248, 372 } } },
    { "lpgX", { { "IN", in, ports::lpg::in::in1, 14, 82 },
                { "CV", in, ports::lpg::in::cv1, 52, 82 },
                { "OUT", out, ports::lpg::out::out1, 248, 82 },
                { "IN", in, ports::lpg::in::in2, 14, 178 },
                { "CV", in, ports::lpg::in::cv2, 52, 178 },
                { "OUT", out, ports::lpg::out::out2, 248, 178 },
                { "IN", in, ports::lpg::in::in3, 14, 274 },
                { "CV", in, ports::lpg::in::cv3, 52, 274 },
                { "OUT", out, ports::lpg::out::out3, 248, 274 },
                { "IN", in, ports::lpg::in::in4, 14, 370 },
                { "CV", in, ports::lpg::in::cv4, 52, 370 },
                { "OUT", out, ports::lpg::out::out4, 248, 370 } } },
    { "dlyX", { { "IN A", in, ports::dly::in::inA, 84, 332 },
                { "IN B", in, ports::dly::in::inB, 122, 332 },
                { "CV A", in, ports::dly::in::tcvA, 84, 378 },
                { "CV B", in, ports::dly::in::tcvB, 122, 378 },
                { "OUT A", out, ports::dly::out::outA, 206, 332 },
                { "OUT B", out, ports::dly::out::outB, 244, 332 } } },
    { "revX", { { "IN L", in, ports::rev::in::inL, 96, 344 },
                { "IN R", in, ports::rev::in::inR, 134, 344 },
                { "OUT L", out, ports::rev::out::outL, 206, 344 },
                { "OUT R", out, ports::rev::out::outR, 244, 344 } } },
    { "penX", { { "CLK", in, ports::pen::in::clkIn, 202, 94 },
                { "RAT IN", in, ports::pen::in::ratIn, 182, 320 },
                { "TICK", out, ports::pen::out::tick, 240, 94 },
                { "TOCK", out, ports::pen::out::tock, 240, 140 },
                { "DIV A", out, ports::pen::out::divA, 202, 210 },
                { "DIV B", out, ports::pen::out::divB, 242, 210 },
                { "RATCHET", out, ports::pen::out::ratchet, 222, 320 } } },
    // A bay's input and modulation input stand side by side in the port list.
    { "mmX", { { "IN", in, ports::mm::in::in1, 210, 50 },
               { "MOD", in, ports::mm::in::mod1, 210, 92 },
               { "OUT", out, ports::mm::out::out1, 248, 50 },
               { "IN", in, ports::mm::in::in2, 210, 146 },
               { "MOD", in, ports::mm::in::mod2, 210, 188 },
               { "OUT", out, ports::mm::out::out2, 248, 146 },
               { "IN", in, ports::mm::in::in3, 210, 242 },
               { "MOD", in, ports::mm::in::mod3, 210, 284 },
               { "OUT", out, ports::mm::out::out3, 248, 242 },
               { "IN", in, ports::mm::in::in4, 210, 338 },
               { "MOD", in, ports::mm::in::mod4, 210, 380 },
               { "OUT", out, ports::mm::out::out4, 248, 338 } } },
    { "mixX", { { "1", in, ports::mix::in::in1, 12, 54 },
                { "2", in, ports::mix::in::in2, 12, 106 },
                { "3", in, ports::mix::in::in3, 12, 158 },
                { "4", in, ports::mix::in::in4, 12, 210 },
                { "5", in, ports::mix::in::in5, 12, 262 },
                { "6", in, ports::mix::in::in6, 12, 314 },
                { "PAN 1", in, ports::mix::in::panCv1, 190, 54 },
                { "PAN 2", in, ports::mix::in::panCv2, 190, 100 },
                { "L", out, ports::mix::out::outL, 20, 384 },
                { "R", out, ports::mix::out::outR, 60, 384 },
                { "ENV", out, ports::mix::out::env, 238, 118 } } },
};
// clang-format on

TEST_F (Panels, JacksStandInTheirOrderAtTheirCorners)
{
    for (const auto& order : jackOrders)
    {
        SCOPED_TRACE (order.key);
        auto jacks = jacksOf (show (order.key));
        // The count is asserted first so that the index loop below reads both lists in range.
        ASSERT_EQ (jacks.size(), order.jacks.size());
        for (size_t i = 0; i < jacks.size(); ++i)
        {
            const auto& want = order.jacks[i];
            SCOPED_TRACE (want.label);
            EXPECT_EQ (jacks[i]->label, want.label);
            EXPECT_EQ (jacks[i]->dir, want.dir);
            EXPECT_EQ (jacks[i]->port, want.port);
            // Every jack is 34 wide and 40 tall, so only its corner varies.
            EXPECT_EQ (jacks[i]->getBounds(), juce::Rectangle<int> (want.x, want.y, 34, 40));
        }
    }
}

// Keys of one instance of every table panel's kind.
const char* const tablePanelKeys[] = { "midi", "out",  "osc1", "twsA", "fltA", "souA", "shfA",
                                       "envA", "lpgA", "dlyA", "revA", "penA", "mmA",  "mixA" };

// Only the Translator and the envelope, gate, delay and reverb panels print
// the brand line; the two single-instance panels show no tag whatever the
// editor hands them.
TEST_F (Panels, BrandLineAndTag)
{
    // Only these keys print the brand line.
    const juce::StringArray branded { "midi", "envA", "lpgA", "dlyA", "revA" };
    for (const auto* key : tablePanelKeys)
    {
        SCOPED_TRACE (key);
        auto& panel = show (key);
        // midi and out show an empty tag although show passes "C" to every panel.
        const bool single = juce::String (key) == "midi" || juce::String (key) == "out";
        EXPECT_EQ (panel.showBrand, branded.contains (key));
        EXPECT_EQ (panel.tag, single ? "" : "C");
        // The title comes from the kind registry, found through the code of the key.
        EXPECT_EQ (panel.title, kinds::find (kinds::codeOfKey (key))->title);
    }
}

TEST_F (Panels, BridgeBindsItsFixedIdsDownToTheFourthRow)
{
    // The Bridge binds IDs without an instance letter. Its four rows stand 72 apart: level 1 at y
    // 60 and level 4 at y 276.
    auto& panel = show ("out");
    EXPECT_EQ (bound<LabeledKnob> (panel, "out.lev4").getBounds(), juce::Rectangle<int> (56, 276, 60, 68));
    EXPECT_EQ (bound<LabeledKnob> (panel, "out.pan4").getBounds(), juce::Rectangle<int> (122, 280, 54, 62));
    EXPECT_EQ (bound<LabeledKnob> (panel, "out.lev1").getBounds(), juce::Rectangle<int> (56, 60, 60, 68));
    EXPECT_EQ (bound<LabeledKnob> (panel, "out.master").getBounds(), juce::Rectangle<int> (106, 364, 68, 62));

    // A reference dynamic_cast throws std::bad_cast if the panel is not a BridgePanel, and gtest
    // reports that as a failure.
    auto& bridge = dynamic_cast<BridgePanel&> (panel);
    EXPECT_EQ (bridge.meterL.getBounds(), juce::Rectangle<int> (17, 369, 24, 24));
    EXPECT_EQ (bridge.meterR.getBounds(), juce::Rectangle<int> (41, 369, 24, 24));
}

TEST_F (Panels, OscillatorsShareALegendButNotTheParameter)
{
    // Both oscillator kinds place their coarse and modulation-frequency knobs at the same spots,
    // each labelled FREQUENCY.
    for (const auto* key : { "osc7", "twsC" })
    {
        SCOPED_TRACE (key);
        auto& panel = show (key);
        auto& primary = bound<LabeledKnob> (panel, juce::String (key) + ".coarse");
        auto& modulation = bound<LabeledKnob> (panel, juce::String (key) + ".modfreq");
        EXPECT_EQ (primary.label.getText(), "FREQUENCY");
        EXPECT_EQ (modulation.label.getText(), "FREQUENCY");
        EXPECT_EQ (primary.getBounds(), juce::Rectangle<int> (14, 58, 92, 102));
        EXPECT_EQ (modulation.getBounds(), juce::Rectangle<int> (14, 294, 66, 80));
    }

    // The two oscillator panels differ in their lamp, transpose stepper and mode box positions.
    auto& reactor = dynamic_cast<WaveformReactorPanel&> (show ("osc7"));
    EXPECT_EQ (reactor.led.getBounds(), juce::Rectangle<int> (261, 341, 24, 24));
    EXPECT_EQ (bound<SemitoneStepper> (reactor, "osc7.transpose").getBounds(), juce::Rectangle<int> (188, 118, 96, 20));
    EXPECT_EQ (bound<ModeBox> (reactor, "osc7.order").getBounds(), juce::Rectangle<int> (188, 86, 96, 20));

    auto& warp = dynamic_cast<WarpCorePanel&> (show ("twsC"));
    EXPECT_EQ (warp.led.getBounds(), juce::Rectangle<int> (258, 336, 24, 24));
    EXPECT_EQ (bound<SemitoneStepper> (warp, "twsC.transpose").getBounds(), juce::Rectangle<int> (188, 78, 96, 20));
    EXPECT_EQ (bound<ModeBox> (warp, "twsC.moddest").getBounds(), juce::Rectangle<int> (152, 300, 130, 22));
}

// A mode box's first item is the parameter's first choice; picking the last
// item selects the last choice.
TEST_F (Panels, ModeBoxesPickTheChoiceOfTheirPlace)
{
    struct Case
    {
        const char* key;
        const char* suffix;
        juce::StringArray items;
    };
    const Case cases[] = {
        { "osc2", ".moddest", { "OFF", "> PITCH", "> TIMBRE", "> AMP" } },
        { "twsB", ".moddest", { "OFF", "> PITCH", "> TWIST", "> CRUSH" } },
        { "envX", "4.mode", { "TRANSIENT", "SUSTAINED", "CYCLIC" } },
        { "lpgB", "3.mode", { "GATE", "COMBO", "FILTER" } },
        { "penC", ".rule", { "UP", "DOWN", "UP/DOWN", "RANDOM", "DRUNK" } },
        { "penC", ".set", { "ALL", "ODD", "EVEN", "PRIME", "TRIPLET", "FIB", "POW2" } },
        { "mmX", "2.type", { "ATTEN", "SLEW", "AR", "VCA", "LFO" } },
    };
    for (const auto& c : cases)
    {
        const auto id = juce::String (c.key) + c.suffix;
        SCOPED_TRACE (id);
        // The combo box inside the ModeBox is the one whose items and selection are checked.
        auto& box = bound<ModeBox> (show (c.key), id).box;
        ASSERT_EQ (box.getNumItems(), c.items.size());
        for (int i = 0; i < c.items.size(); ++i)
            EXPECT_EQ (box.getItemText (i), c.items[i]);

        // The box's ID must name a choice parameter in the processor's tree.
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter (id));
        ASSERT_NE (choice, nullptr);
        // Combo box item IDs count from 1, so ID n selects choice index n - 1. For example,
        // penC.set has 7 items, and ID 7 gives index 6. The synchronous notification updates the
        // parameter before the check reads it.
        box.setSelectedId (c.items.size(), juce::sendNotificationSync);
        EXPECT_EQ (choice->getIndex(), c.items.size() - 1);
        box.setSelectedId (1, juce::sendNotificationSync);
        EXPECT_EQ (choice->getIndex(), 0);
    }
}

TEST_F (Panels, PrismStripsStand124Apart)
{
    auto& panel = dynamic_cast<PrismPanel&> (show ("fltX"));
    // Strip 3's frequency knob sits at y 300, two strip heights of 124 below the first strip's
    // row.
    EXPECT_EQ (bound<LabeledKnob> (panel, "fltX3.freq").getBounds(), juce::Rectangle<int> (12, 300, 62, 84));
    EXPECT_EQ (bound<LabeledKnob> (panel, "fltX2.morph").getBounds(), juce::Rectangle<int> (190, 180, 52, 76));
    EXPECT_EQ (bound<LabeledKnob> (panel, "fltX1.q").getBounds(), juce::Rectangle<int> (78, 56, 52, 76));
    EXPECT_EQ (bound<LabeledKnob> (panel, "fltX1.lev").getBounds(), juce::Rectangle<int> (134, 56, 52, 76));
    // Strip lamps stand at y 136, 260 and 384.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ (panel.leds[c].getBounds(), juce::Rectangle<int> (226, 136 + 124 * c, 22, 22));
}

TEST_F (Panels, UncertaintyDriveRowsAndDopplerKnob)
{
    auto& drive = dynamic_cast<UncertaintyDrivePanel&> (show ("souB"));
    // The two rate rows stand 64 apart, and their lamps at y 128 and 192 keep the same spacing.
    EXPECT_EQ (bound<LabeledKnob> (drive, "souB.rate1").getBounds(), juce::Rectangle<int> (12, 124, 56, 62));
    EXPECT_EQ (bound<LabeledKnob> (drive, "souB.rate2").getBounds(), juce::Rectangle<int> (12, 188, 56, 62));
    EXPECT_EQ (bound<LabeledKnob> (drive, "souB.n").getBounds(), juce::Rectangle<int> (12, 270, 56, 64));
    EXPECT_EQ (bound<LabeledKnob> (drive, "souB.skew").getBounds(), juce::Rectangle<int> (12, 356, 56, 64));
    EXPECT_EQ (drive.led1.getBounds(), juce::Rectangle<int> (156, 128, 24, 24));
    EXPECT_EQ (drive.led2.getBounds(), juce::Rectangle<int> (156, 192, 24, 24));

    auto& doppler = dynamic_cast<DopplerPanel&> (show ("shfX"));
    // The Doppler's shift knob is the large one, 200 by 190.
    EXPECT_EQ (bound<LabeledKnob> (doppler, "shfX.shift").getBounds(), juce::Rectangle<int> (50, 70, 200, 190));
    EXPECT_EQ (bound<LabeledKnob> (doppler, "shfX.mix").getBounds(), juce::Rectangle<int> (24, 292, 70, 90));
    EXPECT_EQ (doppler.led.getBounds(), juce::Rectangle<int> (250, 306, 24, 24));

    auto& translator = dynamic_cast<TranslatorPanel&> (show ("midi"));
    EXPECT_EQ (translator.gateLed.getBounds(), juce::Rectangle<int> (87, 49, 24, 24));
}

TEST_F (Panels, EnvelopeAndGateStripsStand96Apart)
{
    auto& envelopes = dynamic_cast<ThrusterArrayPanel&> (show ("envX"));
    auto& gates = dynamic_cast<IrisGatePanel&> (show ("lpgX"));
    for (int c = 0; c < 4; ++c)
    {
        SCOPED_TRACE (c);
        // y0 shifts each strip down by 96, so channel 4 is offset by 288; its attack knob stands
        // at y 342.
        const int y0 = 96 * c;
        const auto channel = juce::String (c + 1);
        EXPECT_EQ (envelopes.leds[c].getBounds(), juce::Rectangle<int> (261, 51 + y0, 24, 24));
        EXPECT_EQ (gates.leds[c].getBounds(), juce::Rectangle<int> (261, 51 + y0, 24, 24));
        EXPECT_EQ (bound<LabeledKnob> (envelopes, "envX" + channel + ".attack").getBounds(),
                   juce::Rectangle<int> (64, 54 + y0, 56, 80));
        EXPECT_EQ (bound<LabeledKnob> (envelopes, "envX" + channel + ".decay").getBounds(),
                   juce::Rectangle<int> (122, 54 + y0, 56, 80));
        EXPECT_EQ (bound<ModeBox> (envelopes, "envX" + channel + ".mode").getBounds(),
                   juce::Rectangle<int> (182, 86 + y0, 64, 20));
        EXPECT_EQ (bound<LabeledKnob> (gates, "lpgX" + channel + ".level").getBounds(),
                   juce::Rectangle<int> (96, 52 + y0, 64, 84));
        EXPECT_EQ (bound<ModeBox> (gates, "lpgX" + channel + ".mode").getBounds(),
                   juce::Rectangle<int> (166, 86 + y0, 76, 20));
    }

    // One PULSE button per strip, above its trigger jack.
    std::vector<HoldButton*> pulses;
    // Hold buttons are collected in child order, so index c is strip c's button.
    for (auto* child : envelopes.getChildren())
        if (auto* button = dynamic_cast<HoldButton*> (child))
            pulses.push_back (button);
    ASSERT_EQ (pulses.size(), 4u);
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_EQ (pulses[(size_t) c]->getButtonText(), "PULSE");
        // Each PULSE button stands at x 16, 96 pixels below the one before.
        EXPECT_EQ (pulses[(size_t) c]->getBounds(), juce::Rectangle<int> (16, 56 + 96 * c, 46, 20));
    }
}

TEST_F (Panels, DelayAndReverbSignalSections)
{
    auto& delay = dynamic_cast<TimeRiftPanel&> (show ("dlyX"));
    EXPECT_EQ (delay.ledA.getBounds(), juce::Rectangle<int> (167, 331, 22, 22));
    EXPECT_EQ (delay.ledB.getBounds(), juce::Rectangle<int> (167, 377, 22, 22));
    // The sync and ping-pong switches are reached through the panel's accessors rather than by
    // bound ID.
    EXPECT_EQ (delay.syncButton().getBounds(), juce::Rectangle<int> (14, 160, 54, 20));
    EXPECT_EQ (delay.pingPongButton().getBounds(), juce::Rectangle<int> (72, 160, 78, 20));
    EXPECT_EQ (bound<LabeledKnob> (delay, "dlyX.mix").getBounds(), juce::Rectangle<int> (14, 332, 56, 78));
    EXPECT_EQ (bound<LabeledKnob> (delay, "dlyX.moddepth").getBounds(), juce::Rectangle<int> (218, 214, 64, 84));
    // The tempo knob fits the gap right of the switches; each synced knob takes its free twin's place.
    EXPECT_EQ (bound<LabeledKnob> (delay, "dlyX.tempo").getBounds(), juce::Rectangle<int> (200, 146, 78, 54));
    // Each division knob shares its free time knob's bounds exactly. Both are children of the
    // panel, and the test checks both positions.
    EXPECT_EQ (bound<LabeledKnob> (delay, "dlyX.divA").getBounds(), juce::Rectangle<int> (14, 58, 86, 96));
    EXPECT_EQ (bound<LabeledKnob> (delay, "dlyX.timeA").getBounds(), juce::Rectangle<int> (14, 58, 86, 96));
    EXPECT_EQ (bound<LabeledKnob> (delay, "dlyX.divB").getBounds(), juce::Rectangle<int> (104, 58, 86, 96));
    EXPECT_EQ (bound<LabeledKnob> (delay, "dlyX.timeB").getBounds(), juce::Rectangle<int> (104, 58, 86, 96));

    auto& reverb = dynamic_cast<VoidChamberPanel&> (show ("revX"));
    EXPECT_EQ (reverb.led.getBounds(), juce::Rectangle<int> (263, 217, 24, 24));
    EXPECT_EQ (bound<LabeledKnob> (reverb, "revX.decay").getBounds(), juce::Rectangle<int> (14, 58, 96, 104));
    EXPECT_EQ (bound<LabeledKnob> (reverb, "revX.mod").getBounds(), juce::Rectangle<int> (162, 224, 64, 82));
}

TEST_F (Panels, ClockBayAndMixerLamps)
{
    auto& clock = dynamic_cast<PulsarPanel&> (show ("penX"));
    // The clock's four lamps are checked in the order the panel holds them in lamps.
    const juce::Rectangle<int> clockLamps[] = {
        { 206, 146, 22, 22 }, { 206, 254, 22, 22 }, { 246, 254, 22, 22 }, { 258, 326, 22, 22 }
    };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (clock.lamps[i].getBounds(), clockLamps[i]) << i;
    EXPECT_EQ (bound<ToggleSwitch> (clock, "penX.run").getBounds(), juce::Rectangle<int> (202, 64, 44, 22));
    EXPECT_EQ (bound<ModeBox> (clock, "penX.rule").getBounds(), juce::Rectangle<int> (14, 326, 94, 22));

    auto& bays = dynamic_cast<BulkheadPanel&> (show ("mmX"));
    for (int b = 0; b < 4; ++b)
    {
        // Bay lamps stand at x 252, 96 apart, starting from y 98.
        EXPECT_EQ (bays.lamps[b].getBounds(), juce::Rectangle<int> (252, 98 + 96 * b, 22, 22)) << b;
        EXPECT_EQ (bound<ModeBox> (bays, "mmX" + juce::String (b + 1) + ".type").getBounds(),
                   juce::Rectangle<int> (14, 56 + 96 * b, 76, 20));
    }

    auto& mixer = dynamic_cast<ConfluxPanel&> (show ("mixX"));
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ (mixer.channelLamps[c].getBounds(), juce::Rectangle<int> (162, 56 + 52 * c, 20, 20)) << c;
    EXPECT_EQ (mixer.leftLamp.getBounds(), juce::Rectangle<int> (104, 388, 20, 20));
    EXPECT_EQ (mixer.rightLamp.getBounds(), juce::Rectangle<int> (128, 388, 20, 20));
    // The preamp is module-wide although it serves channel 1 only.
    EXPECT_EQ (bound<LabeledKnob> (mixer, "mixX.gain").getBounds(), juce::Rectangle<int> (232, 48, 52, 60));
    EXPECT_EQ (bound<LabeledKnob> (mixer, "mixX.master").getBounds(), juce::Rectangle<int> (190, 374, 56, 56));
    EXPECT_EQ (bound<LabeledKnob> (mixer, "mixX6.pan").getBounds(), juce::Rectangle<int> (108, 308, 48, 52));
}

// Every child of a panel, named: a bound widget by its parameter ID without
// the module key, a jack by its legend, a lamp and a PULSE button by what
// they are.
juce::String describe (juce::Component& child, const juce::String& key)
{
    // Strips the key by length only. For example, "dlyX.timeA" with key "dlyX" gives ".timeA", and
    // "envX1.attack" gives "1.attack".
    const auto bound = [&key] (const juce::String& id) { return id.substring (key.length()); };
    // The type checks run in this order, so a child matching more than one type is named by the
    // first match.
    if (auto* knob = dynamic_cast<LabeledKnob*> (&child))
        return bound (knob->paramId);
    if (auto* box = dynamic_cast<ModeBox*> (&child))
        return bound (box->paramId);
    if (auto* toggle = dynamic_cast<ToggleSwitch*> (&child))
        return bound (toggle->paramId);
    if (auto* jack = dynamic_cast<Jack*> (&child))
        return "jack " + jack->label;
    if (dynamic_cast<Led*> (&child) != nullptr)
        return "lamp";
    if (auto* hold = dynamic_cast<HoldButton*> (&child))
        return "hold " + hold->getButtonText();
    // Anything not named above reads "other", so an unexpected child shows up in the joined order.
    return "other";
}

// The children of one channel strip, "#" standing for the channel number,
// repeated for each channel.
juce::StringArray strips (int count, std::initializer_list<const char*> strip)
{
    // The outer loop runs over channels, so the list runs strip by strip: all of channel 1's
    // names, then all of channel 2's.
    juce::StringArray all;
    for (int c = 0; c < count; ++c)
        for (auto* name : strip)
            all.add (withChannel (name, c));
    return all;
}

// Takes the left list by value, so chained additions build one concatenated copy without touching
// their operands.
juce::StringArray operator+ (juce::StringArray a, const juce::StringArray& b)
{
    a.addArray (b);
    return a;
}

// What stands on top of what: the children in the order they are added.
TEST_F (Panels, WidgetsAreAddedInTheirPlatesOrder)
{
    // clang-format off
    const std::pair<const char*, juce::StringArray> orders[] = {
        { "envX", strips (4, { "#.attack", "#.decay", "#.mode", "hold PULSE", "jack TRIG", "jack OUT", "lamp" }) },
        { "lpgB", strips (4, { "#.level", "#.mode", "jack IN", "jack CV", "jack OUT", "lamp" }) },
        { "dlyX", { ".timeA", ".timeB", ".fb", ".xfeed", ".damp", ".modrate", ".moddepth", ".mix", ".divA",
                    ".divB", ".tempo", ".sync", ".pingpong", "jack IN A", "jack IN B", "jack CV A", "jack CV B",
                    "jack OUT A", "jack OUT B", "lamp", "lamp" } },
        { "revA", { ".decay", ".size", ".pre", ".damp", ".diff", ".mod", ".mix", "jack IN L", "jack IN R",
                    "jack OUT L", "jack OUT R", "lamp" } },
        { "penX", { ".rate", ".swing", ".divA", ".divB", ".limit", ".density", ".rule", ".set", ".run", "jack CLK",
                    "jack RAT IN", "jack TICK", "jack TOCK", "jack DIV A", "jack DIV B", "jack RATCHET", "lamp",
                    "lamp", "lamp", "lamp" } },
        { "mmX", strips (4, { "#.type", "#.k1", "#.k2", "jack IN", "jack MOD", "jack OUT", "lamp" }) },
        { "mixC", juce::StringArray { ".gain", ".master" }
                      + strips (6, { "#.level", "#.pan", "jack #", "lamp" })
                      + juce::StringArray { "jack PAN 1", "jack PAN 2", "jack L", "jack R", "jack ENV", "lamp",
                                            "lamp" } },
    };
    // clang-format on
    for (const auto& [key, order] : orders)
    {
        // The children are named in child order, which is the order they were added.
        SCOPED_TRACE (key);
        juce::StringArray children;
        for (auto* child : show (key).getChildren())
            children.add (describe (*child, key));
        // Whole orders are compared as joined strings, so a failure prints both sequences side by
        // side.
        EXPECT_EQ (children.joinIntoString (", "), order.joinIntoString (", "));
    }
}

// Every knob, box and switch of a panel at its place, with its legend (a
// mode box has none), at the first and the last channel of a strip panel.
TEST_F (Panels, BoundWidgetsStandAtTheirPlacesWithTheirLegends)
{
    struct Place
    {
        const char* id;
        const char* legend;
        int x, y, w, h;
    };
    const Place places[] = {
        { "envX1.attack", "ATTACK", 64, 54, 56, 80 },
        { "envX4.decay", "DECAY", 122, 342, 56, 80 },
        { "envX4.mode", "", 182, 374, 64, 20 },
        { "lpgA1.level", "LEVEL", 96, 52, 64, 84 },
        { "lpgA4.mode", "", 166, 374, 76, 20 },
        { "dlyA.timeA", "TIME A", 14, 58, 86, 96 },
        { "dlyA.timeB", "TIME B", 104, 58, 86, 96 },
        { "dlyA.divA", "DIV A", 14, 58, 86, 96 },
        { "dlyA.divB", "DIV B", 104, 58, 86, 96 },
        { "dlyA.fb", "FEEDBACK", 196, 52, 86, 90 },
        { "dlyA.sync", "SYNC", 14, 160, 54, 20 },
        { "dlyA.pingpong", "PING-PONG", 72, 160, 78, 20 },
        { "dlyA.tempo", "TEMPO", 200, 146, 78, 54 },
        { "dlyA.xfeed", "X-FEED", 14, 214, 64, 84 },
        { "dlyA.damp", "DAMP", 82, 214, 64, 84 },
        { "dlyA.modrate", "RATE", 150, 214, 64, 84 },
        { "dlyA.moddepth", "DEPTH", 218, 214, 64, 84 },
        { "dlyA.mix", "MIX", 14, 332, 56, 78 },
        { "revX.decay", "DECAY", 14, 58, 96, 104 },
        { "revX.size", "SIZE", 118, 62, 76, 96 },
        { "revX.pre", "PRE-DLY", 200, 62, 76, 96 },
        { "revX.damp", "DAMP", 14, 224, 70, 82 },
        { "revX.diff", "DIFFUSE", 88, 224, 70, 82 },
        { "revX.mod", "MOD", 162, 224, 64, 82 },
        { "revX.mix", "MIX", 14, 336, 56, 78 },
        { "penA.rate", "RATE", 14, 58, 62, 86 },
        { "penA.swing", "SWING", 80, 60, 56, 82 },
        { "penA.density", "DENSITY", 140, 60, 56, 82 },
        { "penA.run", "RUN", 202, 64, 44, 22 },
        { "penA.divA", "DIV A", 14, 210, 56, 80 },
        { "penA.divB", "DIV B", 74, 210, 56, 80 },
        { "penA.set", "", 134, 226, 62, 20 },
        { "penA.rule", "", 14, 326, 94, 22 },
        { "penA.limit", "LIMIT", 116, 314, 58, 78 },
        { "mmA1.type", "", 14, 56, 76, 20 },
        { "mmA1.k1", "K1", 96, 50, 52, 76 },
        { "mmA1.k2", "K2", 152, 50, 52, 76 },
        { "mmA4.type", "", 14, 344, 76, 20 },
        { "mmA4.k1", "K1", 96, 338, 52, 76 },
        { "mmA4.k2", "K2", 152, 338, 52, 76 },
        { "mixA1.level", "LEVEL", 52, 46, 52, 56 },
        { "mixA1.pan", "PAN", 108, 48, 48, 52 },
        { "mixA6.level", "LEVEL", 52, 306, 52, 56 },
        { "mixA6.pan", "PAN", 108, 308, 48, 52 },
        { "mixA.gain", "PREAMP", 232, 48, 52, 60 },
        { "mixA.master", "MASTER", 190, 374, 56, 56 },
    };
    std::map<juce::String, PanelBase*> shown;
    for (const auto& place : places)
    {
        SCOPED_TRACE (place.id);
        // Derives the module key from the ID. "envX1.attack" cuts to "envX1", then trailing digits
        // are trimmed to "envX"; "mixA.gain" stays "mixA".
        const auto key =
            juce::String (place.id).upToFirstOccurrenceOf (".", false, false).trimCharactersAtEnd ("0123456789");
        // Each key's panel is shown once and cached in shown. Later IDs of the same key reuse that
        // panel instead of adding another.
        auto& panel = shown.count (key) != 0 ? *shown[key] : *(shown[key] = &show (key));

        juce::Component* widget = nullptr;
        juce::String legend;
        // All children are scanned, and a later match replaces an earlier one. A mode box sets no
        // legend, so its legend stays empty.
        for (auto* child : panel.getChildren())
        {
            if (auto* knob = dynamic_cast<LabeledKnob*> (child); knob != nullptr && knob->paramId == place.id)
                widget = knob, legend = knob->label.getText();
            if (auto* box = dynamic_cast<ModeBox*> (child); box != nullptr && box->paramId == place.id)
                widget = box;
            if (auto* toggle = dynamic_cast<ToggleSwitch*> (child); toggle != nullptr && toggle->paramId == place.id)
                widget = toggle, legend = toggle->getButtonText();
        }
        ASSERT_NE (widget, nullptr);
        EXPECT_EQ (widget->getBounds(), juce::Rectangle<int> (place.x, place.y, place.w, place.h))
            << widget->getBounds().toString();
        EXPECT_EQ (legend, place.legend);
    }
}

// Bays 3 and 4 pass audio through their IN and OUT but take control voltages
// at MOD, so the editor's kind test agrees with the module's ports.
TEST_F (Panels, BayJacksTakeTheKindOfTheirBay)
{
    for (auto* jack : jacksOf (show ("mmB")))
    {
        // Each bay has two inputs, IN then MOD, so an input's bay is its port halved. Each bay has
        // one output, so an output's port is its bay. For example, input port 5 is the MOD of bay
        // index 2, the third bay, so it takes Port::cv.
        const int bay = jack->dir == Jack::input ? jack->port / 2 : jack->port;
        // Bay indices 2 and 3 are the third and fourth bays. Their IN and OUT carry audio, while
        // every other jack takes control voltages.
        const bool audio = bay >= 2 && jack->label != "MOD";
        EXPECT_EQ (jack->kind, audio ? Port::audio : Port::cv) << jack->label << " " << jack->port;
    }
}

// A panel's last widget is a lamp (a strip's lamp comes last in its strip),
// and no lamp ever takes a click.
TEST_F (Panels, LampsAreAddedLastAndLetClicksThrough)
{
    for (const auto* key : tablePanelKeys)
    {
        SCOPED_TRACE (key);
        auto& panel = show (key);
        // The child added last must be a lamp.
        auto* last = panel.getChildComponent (panel.getNumChildComponents() - 1);
        ASSERT_NE (dynamic_cast<Led*> (last), nullptr);
        for (auto* child : panel.getChildren())
        {
            if (dynamic_cast<Led*> (child) == nullptr)
                continue;
            bool self = true, children = true;
            // getInterceptsMouseClicks writes the lamp's own click flag and its children's flag
            // into the two variables.
            child->getInterceptsMouseClicks (self, children);
            EXPECT_FALSE (self);
            EXPECT_FALSE (children);
        }
    }
}

} // namespace
