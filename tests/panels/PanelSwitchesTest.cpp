// The panel controls that do more than turn their parameter: the envelope's
// PULSE buttons, which hold a channel's gate in the module, and the delay's
// SYNC and PING-PONG switches, which decide which knobs the panel shows.

#include "frame/ModuleKinds.h"
#include "modules/ThrusterArray.h"
#include "panels/Controls.h"
#include "panels/DelayAndReverbPanels.h"
#include "panels/Knobs.h"
#include "panels/PanelRegistry.h"
#include "processor/PluginProcessor.h"

#include "NullPanelHost.h"
#include "PanelArgsFor.h"
#include "HandlerMouse.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{

using namespace velunk;
using velunk::test::HandlerMouse;

struct PanelSwitches : ::testing::Test
{
    std::unique_ptr<PanelBase> show (const juce::String& key)
    {
        auto panel = createPanel (test::panelArgsFor (processor, host, key, "X"));
        panel->setSize (300, 432);
        return panel;
    }

    template <typename T>
    static std::vector<T*> childrenOf (juce::Component& panel)
    {
        std::vector<T*> found;
        for (auto* child : panel.getChildren())
            if (auto* c = dynamic_cast<T*> (child))
                found.push_back (c);
        return found;
    }

    void set (const juce::String& id, float plain)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    float plainValue (const juce::String& id) { return processor.parameters.getRawParameterValue (id)->load(); }

    VelunkProcessor processor;
    test::NullPanelHost host;
};

TEST_F (PanelSwitches, PulseHoldsOnlyItsOwnChannelsGateWhileDown)
{
    auto panel = show ("envX");
    auto& envelope = dynamic_cast<ThrusterArray&> (*processor.graph.modules[(size_t) processor.indexForKey ("envX")]);
    const auto pulses = childrenOf<HoldButton> (*panel);
    ASSERT_EQ (pulses.size(), 4u);

    const auto gates = [&envelope]
    {
        std::vector<bool> g;
        for (auto& flag : envelope.manualGate)
            g.push_back (flag.load());
        return g;
    };

    HandlerMouse mouse (*pulses[2]);
    mouse.down ({ 20.0f, 10.0f });
    EXPECT_EQ (gates(), (std::vector<bool> { false, false, true, false }));
    mouse.up();
    EXPECT_EQ (gates(), (std::vector<bool> { false, false, false, false }));

    // A panel closed while PULSE is held lets its gate go.
    HandlerMouse (*pulses[3]).down ({ 20.0f, 10.0f });
    EXPECT_TRUE (envelope.manualGate[3].load());
    panel.reset();
    EXPECT_EQ (gates(), (std::vector<bool> { false, false, false, false }));
}

// The delay's knobs follow its two switches however they are set.
TEST_F (PanelSwitches, TimeRiftShowsTheKnobsItsSwitchesCallFor)
{
    auto panel = show ("dlyX");
    auto& rift = dynamic_cast<TimeRiftPanel&> (*panel);

    const auto shown = [&rift]
    {
        std::set<juce::String> suffixes;
        for (auto* knob : childrenOf<LabeledKnob> (rift))
            if (knob->isVisible())
                suffixes.insert (knob->paramId.fromFirstOccurrenceOf (".", true, false));
        return suffixes;
    };
    const auto always = [] (std::initializer_list<const char*> more)
    {
        std::set<juce::String> suffixes { ".fb", ".damp", ".modrate", ".moddepth", ".mix" };
        for (auto* suffix : more)
            suffixes.insert (suffix);
        return suffixes;
    };

    EXPECT_EQ (shown(), always ({ ".timeA", ".timeB", ".xfeed" }));

    // Through the parameters, as a preset, a random patch or undo sets them.
    set ("dlyX.sync", 1.0f);
    EXPECT_EQ (shown(), always ({ ".divA", ".divB", ".tempo", ".xfeed" }));
    EXPECT_TRUE (rift.syncButton().getToggleState());
    set ("dlyX.pingpong", 1.0f);
    EXPECT_EQ (shown(), always ({ ".divA", ".divB", ".tempo" }));
    set ("dlyX.sync", 0.0f);
    EXPECT_EQ (shown(), always ({ ".timeA", ".timeB" }));

    // Through the switches: a click flips the parameter and the knobs.
    HandlerMouse (rift.syncButton()).click ({ 10.0f, 10.0f });
    EXPECT_EQ (plainValue ("dlyX.sync"), 1.0f);
    EXPECT_EQ (shown(), always ({ ".divA", ".divB", ".tempo" }));
    HandlerMouse (rift.pingPongButton()).click ({ 10.0f, 10.0f });
    EXPECT_EQ (plainValue ("dlyX.pingpong"), 0.0f);
    EXPECT_EQ (shown(), always ({ ".divA", ".divB", ".tempo", ".xfeed" }));

    // The other delays' panels are not theirs to follow.
    set ("dlyA.sync", 0.0f);
    EXPECT_EQ (shown(), always ({ ".divA", ".divB", ".tempo", ".xfeed" }));
}

// A panel opened on a delay already synced shows its divisions at once.
TEST_F (PanelSwitches, TimeRiftOpensOnTheSwitchesAsTheyStand)
{
    set ("dlyB.sync", 1.0f);
    set ("dlyB.pingpong", 1.0f);
    auto panel = show ("dlyB");
    auto& rift = dynamic_cast<TimeRiftPanel&> (*panel);
    EXPECT_TRUE (rift.knob (".divA")->isVisible());
    EXPECT_TRUE (rift.knob (".tempo")->isVisible());
    EXPECT_FALSE (rift.knob (".timeA")->isVisible());
    EXPECT_FALSE (rift.knob (".xfeed")->isVisible());
    EXPECT_TRUE (rift.syncButton().getToggleState());
    EXPECT_TRUE (rift.pingPongButton().getToggleState());
}

// A tree without the delay's parameters: sync counts as off whatever its
// unbound switch shows, and X-FEED follows the PING-PONG switch alone.
TEST_F (PanelSwitches, TimeRiftWithoutItsParametersShowsTheTimes)
{
    TimeRiftPanel rift (processor.parameters, host, processor.indexForKey ("dlyA"), "dlyZ", "Z");
    rift.setSize (300, 432);
    EXPECT_EQ (rift.syncParam, nullptr);

    const auto visible = [&rift] (const char* suffix) { return rift.knob (suffix)->isVisible(); };
    HandlerMouse (rift.syncButton()).click ({ 10.0f, 10.0f });
    EXPECT_TRUE (rift.syncButton().getToggleState());
    EXPECT_TRUE (visible (".timeA"));
    EXPECT_FALSE (visible (".divA"));
    EXPECT_FALSE (visible (".tempo"));

    EXPECT_TRUE (visible (".xfeed"));
    HandlerMouse (rift.pingPongButton()).click ({ 10.0f, 10.0f });
    EXPECT_FALSE (visible (".xfeed"));
}

} // namespace
