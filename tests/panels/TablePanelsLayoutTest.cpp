// Where the Translator, Bridge, oscillator, Prism, Uncertainty Drive and
// Doppler panels put their jacks, knobs, boxes and lamps, what they bind, and
// the order the editor meets their jacks in.

#include "frame/ModuleKinds.h"
#include "frame/Ports.h"
#include "panels/BridgePanel.h"
#include "panels/Controls.h"
#include "panels/DopplerPanel.h"
#include "panels/Knobs.h"
#include "panels/OscillatorPanels.h"
#include "panels/PanelRegistry.h"
#include "panels/PrismPanel.h"
#include "panels/TranslatorPanel.h"
#include "panels/UncertaintyDrivePanel.h"
#include "processor/PluginProcessor.h"

#include "NullCableHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace velunk;

namespace
{

struct Panels : ::testing::Test
{
    // The panel of a module key, laid out on its plate as the editor does.
    PanelBase& show (const juce::String& key)
    {
        const int index = processor.indexForKey (key);
        PanelArgs args { processor.parameters, host, kinds::codeOfKey (key), index, key, "C",
                         *processor.graph.modules[(size_t) index] };
        panels.push_back (createPanel (args));
        panels.back()->setSize (300, 432);
        return *panels.back();
    }

    template <typename Widget>
    static Widget& bound (PanelBase& panel, const juce::String& paramId)
    {
        for (auto* child : panel.getChildren())
            if (auto* w = dynamic_cast<Widget*> (child))
                if (w->paramId == paramId)
                    return *w;
        ADD_FAILURE() << "no widget bound to " << paramId;
        throw std::runtime_error ("missing widget");
    }

    static std::vector<Jack*> jacksOf (PanelBase& panel)
    {
        std::vector<Jack*> jacks;
        for (auto* child : panel.getChildren())
            if (auto* jack = dynamic_cast<Jack*> (child))
                jacks.push_back (jack);
        return jacks;
    }

    VelunkProcessor processor;
    test::NullCableHost host;
    std::vector<std::unique_ptr<PanelBase>> panels;
};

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
// stack on the plate), with their ports and corners.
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
};

TEST_F (Panels, JacksStandInTheirOrderAtTheirCorners)
{
    for (const auto& order : jackOrders)
    {
        SCOPED_TRACE (order.key);
        auto jacks = jacksOf (show (order.key));
        ASSERT_EQ (jacks.size(), order.jacks.size());
        for (size_t i = 0; i < jacks.size(); ++i)
        {
            const auto& want = order.jacks[i];
            SCOPED_TRACE (want.label);
            EXPECT_EQ (jacks[i]->label, want.label);
            EXPECT_EQ (jacks[i]->dir, want.dir);
            EXPECT_EQ (jacks[i]->port, want.port);
            EXPECT_EQ (jacks[i]->getBounds(), juce::Rectangle<int> (want.x, want.y, 34, 40));
        }
    }
}

// Only the Translator prints the brand line; the two single-instance panels
// show no tag whatever the editor hands them.
TEST_F (Panels, BrandLineAndTag)
{
    for (const auto* key : { "midi", "out", "osc1", "twsA", "fltA", "souA", "shfA" })
    {
        SCOPED_TRACE (key);
        auto& panel = show (key);
        const bool single = juce::String (key) == "midi" || juce::String (key) == "out";
        EXPECT_EQ (panel.showBrand, juce::String (key) == "midi");
        EXPECT_EQ (panel.tag, single ? "" : "C");
        EXPECT_EQ (panel.title, kinds::find (kinds::codeOfKey (key))->title);
    }
}

TEST_F (Panels, BridgeBindsItsFixedIdsDownToTheFourthRow)
{
    auto& panel = show ("out");
    EXPECT_EQ (bound<LabeledKnob> (panel, "out.lev4").getBounds(), juce::Rectangle<int> (56, 276, 60, 68));
    EXPECT_EQ (bound<LabeledKnob> (panel, "out.pan4").getBounds(), juce::Rectangle<int> (122, 280, 54, 62));
    EXPECT_EQ (bound<LabeledKnob> (panel, "out.lev1").getBounds(), juce::Rectangle<int> (56, 60, 60, 68));
    EXPECT_EQ (bound<LabeledKnob> (panel, "out.master").getBounds(), juce::Rectangle<int> (106, 364, 68, 62));

    auto& bridge = dynamic_cast<BridgePanel&> (panel);
    EXPECT_EQ (bridge.meterL.getBounds(), juce::Rectangle<int> (17, 369, 24, 24));
    EXPECT_EQ (bridge.meterR.getBounds(), juce::Rectangle<int> (41, 369, 24, 24));
}

TEST_F (Panels, OscillatorsShareALegendButNotTheParameter)
{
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

    auto& reactor = dynamic_cast<WaveformReactorPanel&> (show ("osc7"));
    EXPECT_EQ (reactor.led.getBounds(), juce::Rectangle<int> (261, 341, 24, 24));
    EXPECT_EQ (bound<SemitoneStepper> (reactor, "osc7.transpose").getBounds(), juce::Rectangle<int> (188, 118, 96, 20));
    EXPECT_EQ (bound<ModeBox> (reactor, "osc7.order").getBounds(), juce::Rectangle<int> (188, 86, 96, 20));

    auto& warp = dynamic_cast<WarpCorePanel&> (show ("twsC"));
    EXPECT_EQ (warp.led.getBounds(), juce::Rectangle<int> (258, 336, 24, 24));
    EXPECT_EQ (bound<SemitoneStepper> (warp, "twsC.transpose").getBounds(), juce::Rectangle<int> (188, 78, 96, 20));
    EXPECT_EQ (bound<ModeBox> (warp, "twsC.moddest").getBounds(), juce::Rectangle<int> (152, 300, 130, 22));
}

// A destination box's first item is the parameter's first choice; picking
// the last item selects the last choice.
TEST_F (Panels, DestinationBoxesPickTheChoiceOfTheirPlace)
{
    struct Case
    {
        const char* key;
        juce::StringArray items;
    };
    const Case cases[] = {
        { "osc2", { "OFF", "> PITCH", "> TIMBRE", "> AMP" } },
        { "twsB", { "OFF", "> PITCH", "> TWIST", "> CRUSH" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        const auto id = juce::String (c.key) + ".moddest";
        auto& box = bound<ModeBox> (show (c.key), id).box;
        ASSERT_EQ (box.getNumItems(), c.items.size());
        for (int i = 0; i < c.items.size(); ++i)
            EXPECT_EQ (box.getItemText (i), c.items[i]);

        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter (id));
        ASSERT_NE (choice, nullptr);
        box.setSelectedId (4, juce::sendNotificationSync);
        EXPECT_EQ (choice->getIndex(), 3);
        box.setSelectedId (1, juce::sendNotificationSync);
        EXPECT_EQ (choice->getIndex(), 0);
    }
}

TEST_F (Panels, PrismStripsStand124Apart)
{
    auto& panel = dynamic_cast<PrismPanel&> (show ("fltX"));
    EXPECT_EQ (bound<LabeledKnob> (panel, "fltX3.freq").getBounds(), juce::Rectangle<int> (12, 300, 62, 84));
    EXPECT_EQ (bound<LabeledKnob> (panel, "fltX2.morph").getBounds(), juce::Rectangle<int> (190, 180, 52, 76));
    EXPECT_EQ (bound<LabeledKnob> (panel, "fltX1.q").getBounds(), juce::Rectangle<int> (78, 56, 52, 76));
    EXPECT_EQ (bound<LabeledKnob> (panel, "fltX1.lev").getBounds(), juce::Rectangle<int> (134, 56, 52, 76));
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ (panel.leds[c].getBounds(), juce::Rectangle<int> (226, 136 + 124 * c, 22, 22));
}

TEST_F (Panels, UncertaintyDriveRowsAndDopplerKnob)
{
    auto& drive = dynamic_cast<UncertaintyDrivePanel&> (show ("souB"));
    EXPECT_EQ (bound<LabeledKnob> (drive, "souB.rate1").getBounds(), juce::Rectangle<int> (12, 124, 56, 62));
    EXPECT_EQ (bound<LabeledKnob> (drive, "souB.rate2").getBounds(), juce::Rectangle<int> (12, 188, 56, 62));
    EXPECT_EQ (bound<LabeledKnob> (drive, "souB.n").getBounds(), juce::Rectangle<int> (12, 270, 56, 64));
    EXPECT_EQ (bound<LabeledKnob> (drive, "souB.skew").getBounds(), juce::Rectangle<int> (12, 356, 56, 64));
    EXPECT_EQ (drive.led1.getBounds(), juce::Rectangle<int> (156, 128, 24, 24));
    EXPECT_EQ (drive.led2.getBounds(), juce::Rectangle<int> (156, 192, 24, 24));

    auto& doppler = dynamic_cast<DopplerPanel&> (show ("shfX"));
    EXPECT_EQ (bound<LabeledKnob> (doppler, "shfX.shift").getBounds(), juce::Rectangle<int> (50, 70, 200, 190));
    EXPECT_EQ (bound<LabeledKnob> (doppler, "shfX.mix").getBounds(), juce::Rectangle<int> (24, 292, 70, 90));
    EXPECT_EQ (doppler.led.getBounds(), juce::Rectangle<int> (250, 306, 24, 24));

    auto& translator = dynamic_cast<TranslatorPanel&> (show ("midi"));
    EXPECT_EQ (translator.gateLed.getBounds(), juce::Rectangle<int> (87, 49, 24, 24));
}

// The lamps lie on top of everything else of their panel and never take a click.
TEST_F (Panels, LampsAreAddedLastAndLetClicksThrough)
{
    for (const auto* key : { "midi", "out", "osc1", "twsA", "fltA", "souA", "shfA" })
    {
        SCOPED_TRACE (key);
        auto& panel = show (key);
        auto* last = panel.getChildComponent (panel.getNumChildComponents() - 1);
        ASSERT_NE (dynamic_cast<Led*> (last), nullptr);
        bool self = true, children = true;
        last->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
        EXPECT_FALSE (children);
    }
}

} // namespace
