// The panels of the envelopes, gates, delay, reverb, clock, utility bays and
// mixer: where their jacks and lamps stand, what their boxes list, the
// envelope's PULSE buttons, the delay's switches, and their lamps fed from a
// playing processor.

#include "panels/BulkheadPanel.h"
#include "panels/ConfluxPanel.h"
#include "panels/Controls.h"
#include "panels/DelayAndReverbPanels.h"
#include "panels/EnvelopeAndGatePanels.h"
#include "panels/Knobs.h"
#include "panels/PanelRegistry.h"
#include "panels/PulsarPanel.h"

#include "NullCableHost.h"
#include "SyntheticMouse.h"
#include "frame/ModuleKinds.h"
#include "frame/Ports.h"
#include "modules/Bulkhead.h"
#include "modules/Conflux.h"
#include "modules/IrisGate.h"
#include "modules/Pulsar.h"
#include "modules/ThrusterArray.h"
#include "modules/TimeRift.h"
#include "modules/VoidChamber.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace
{

using namespace velunk;
using velunk::test::SyntheticMouse;

using NullHost = velunk::test::NullCableHost;

class ChannelEffectAndClockPanels : public ::testing::Test
{
protected:
    // The key of the last instance of a kind: a panel must not lean on the first.
    static juce::String lastKey (const char* code)
    {
        // Dereferencing the lookup's result assumes the code names a registered kind. Instances
        // are counted from zero, so a kind with four instances yields the key of index 3.
        const auto& kind = *kinds::find (juce::String (code));
        return kinds::moduleKey (kind, kind.instances - 1);
    }

    Module& moduleOf (const juce::String& key)
    {
        // The key must belong to a module in the graph: the index from indexForKey is used
        // unchecked as a vector subscript.
        return *processor.graph.modules[(size_t) processor.indexForKey (key)];
    }

    std::unique_ptr<PanelBase> make (const char* code)
    {
        const auto key = lastKey (code);
        // The panel gets the processor's parameters, the fixture's cable host and the live module,
        // so its controls bind to the same state the tests then read and set.
        PanelArgs args { processor.parameters, host, code, processor.indexForKey (key), key, "X", moduleOf (key) };
        auto panel = createPanel (args);
        // Every fixed rectangle expected below is laid out at this size; changing it moves all
        // jacks, lamps, buttons and knobs.
        panel->setSize (300, 432);
        return panel;
    }

    static std::vector<Jack*> jacksOf (PanelBase& panel)
    {
        std::vector<Jack*> jacks;
        // Only direct children are searched, so a jack placed inside a nested component would not
        // be counted.
        for (auto* child : panel.getChildren())
            if (auto* jack = dynamic_cast<Jack*> (child))
                jacks.push_back (jack);
        return jacks;
    }

    // The panel's children of one class, in the order the panel added them.
    template <typename T>
    static std::vector<T*> childrenOf (PanelBase& panel)
    {
        std::vector<T*> found;
        for (auto* child : panel.getChildren())
            if (auto* c = dynamic_cast<T*> (child))
                found.push_back (c);
        return found;
    }

    // A panel's lamps in the order of its module's display values.
    static std::vector<Led*> lampsOf (PanelBase& panel)
    {
        // Collects the address of each element of a lamp array, keeping the array's order.
        const auto all = [] (auto& row)
        {
            std::vector<Led*> lamps;
            for (auto& lamp : row)
                lamps.push_back (&lamp);
            return lamps;
        };
        // Each known panel class is tried in turn. A panel of any other class yields no lamps, so
        // a scene for it fails the size check rather than passing silently.
        if (auto* p = dynamic_cast<ThrusterArrayPanel*> (&panel))
            return all (p->leds);
        if (auto* p = dynamic_cast<IrisGatePanel*> (&panel))
            return all (p->leds);
        if (auto* p = dynamic_cast<TimeRiftPanel*> (&panel))
            return { &p->ledA, &p->ledB };
        if (auto* p = dynamic_cast<VoidChamberPanel*> (&panel))
            return { &p->led };
        if (auto* p = dynamic_cast<PulsarPanel*> (&panel))
            return all (p->lamps);
        if (auto* p = dynamic_cast<BulkheadPanel*> (&panel))
            return all (p->lamps);
        if (auto* p = dynamic_cast<ConfluxPanel*> (&panel))
        {
            // Mixer lamps run channels first, then left and right, so six channels give eight
            // lamps with L at index 6 and R at index 7.
            auto lamps = all (p->channelLamps);
            lamps.push_back (&p->leftLamp);
            lamps.push_back (&p->rightLamp);
            return lamps;
        }
        return {};
    }

    void set (const juce::String& id, float plain)
    {
        auto* p = processor.parameters.getParameter (id);
        // An ASSERT in a helper returns only from the helper; the calling test goes on with the
        // parameter unchanged.
        ASSERT_NE (p, nullptr) << id;
        // The plain value is mapped to the parameter's normalised range and sent with
        // notification, so attached controls react as they would to host automation.
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    float plainValue (const juce::String& id)
    {
        // The raw value is the plain, unnormalised one, so choice parameters read back as their
        // index.
        return processor.parameters.getRawParameterValue (id)->load();
    }

    void render (int blocks)
    {
        // One stereo buffer of blockSize samples is reused for every block.
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
            processor.processBlock (buffer, midi);
    }

    // The same size is passed to prepareToPlay, so each rendered block matches what the processor
    // was prepared for.
    static constexpr int blockSize = 512;
    // Each test gets its own fixture, hence a fresh processor whose parameters start at their
    // defaults.
    VelunkProcessor processor;
    NullHost host;
};

//==============================================================================
struct JackAt
{
    // The legend text the jack shows.
    juce::String label;
    Jack::Dir dir;
    // The port index within the jack's own direction, so an input and an output may share a
    // number.
    int port;
    // Top-left corner; every jack is expected to be 34 by 40.
    int x, y;
};

// Every jack of every panel in the order the panel adds it (the editor's jack
// order), with its legend, its port and its place.
TEST_F (ChannelEffectAndClockPanels, JacksStandInTheirPanelsOrderAndPlaces)
{
    using D = Jack::Dir;
    // Panels are checked one kind at a time, so the map's alphabetical order of codes does not
    // matter.
    std::map<juce::String, std::vector<JackAt>> expected;
    for (int i = 0; i < 4; ++i)
    {
        // Rows stand 96 pixels apart: row 2's envelope TRIG is at y 84 + 192 = 276.
        const int y0 = 96 * i;
        auto& env = expected["env"];
        env.push_back ({ "TRIG", D::input, i, 14, 84 + y0 });
        env.push_back ({ "OUT", D::output, i, 248, 84 + y0 });
        auto& lpg = expected["lpg"];
        lpg.push_back ({ "IN", D::input, i, 14, 82 + y0 });
        // The gate's CV inputs are numbered after its four IN ports, so row 1's CV is input 5.
        lpg.push_back ({ "CV", D::input, i + 4, 52, 82 + y0 });
        lpg.push_back ({ "OUT", D::output, i, 248, 82 + y0 });
        auto& mm = expected["mm"];
        // The bays interleave their inputs: bay i has IN at 2i and MOD at 2i + 1, so bay 2 uses
        // inputs 4 and 5, while each bay has a single output i.
        mm.push_back ({ "IN", D::input, 2 * i, 210, 50 + y0 });
        mm.push_back ({ "MOD", D::input, 2 * i + 1, 210, 92 + y0 });
        mm.push_back ({ "OUT", D::output, i, 248, 50 + y0 });
    }
    expected["dly"] = { { "IN A", D::input, 0, 84, 332 },   { "IN B", D::input, 1, 122, 332 },
                        { "CV A", D::input, 2, 84, 378 },   { "CV B", D::input, 3, 122, 378 },
                        { "OUT A", D::output, 0, 206, 332 }, { "OUT B", D::output, 1, 244, 332 } };
    expected["rev"] = { { "IN L", D::input, 0, 96, 344 },
                        { "IN R", D::input, 1, 134, 344 },
                        { "OUT L", D::output, 0, 206, 344 },
                        { "OUT R", D::output, 1, 244, 344 } };
    // Clock ports do not follow the order of adding: TOCK is added second but is output 4, after
    // the division and RATCHET outputs.
    expected["pen"] = { { "CLK", D::input, 0, 202, 94 },      { "RAT IN", D::input, 1, 182, 320 },
                        { "TICK", D::output, 0, 240, 94 },    { "TOCK", D::output, 4, 240, 140 },
                        { "DIV A", D::output, 1, 202, 210 },  { "DIV B", D::output, 2, 242, 210 },
                        { "RATCHET", D::output, 3, 222, 320 } };
    // Channel jacks are labelled 1 to 6 and stand 52 pixels apart: channel 6 sits at y 54 + 260 =
    // 314.
    for (int i = 0; i < 6; ++i)
        expected["mix"].push_back ({ juce::String (i + 1), D::input, i, 12, 54 + 52 * i });
    // The pan inputs take ports 6 and 7, after the six channel inputs, and the mixer's outputs
    // follow.
    for (const auto& j : std::vector<JackAt> { { "PAN 1", D::input, 6, 190, 54 },
                                                { "PAN 2", D::input, 7, 190, 100 },
                                                { "L", D::output, 0, 20, 384 },
                                                { "R", D::output, 1, 60, 384 },
                                                { "ENV", D::output, 2, 238, 118 } })
        expected["mix"].push_back (j);

    for (const auto& [code, jacks] : expected)
    {
        SCOPED_TRACE (code);
        auto panel = make (code.toRawUTF8());
        const auto found = jacksOf (*panel);
        // A count mismatch ends the whole test here, since comparing by index would read past the
        // shorter list.
        ASSERT_EQ (found.size(), jacks.size());
        for (size_t n = 0; n < jacks.size(); ++n)
        {
            SCOPED_TRACE (n);
            EXPECT_EQ (found[n]->label, jacks[n].label);
            EXPECT_EQ (found[n]->dir, jacks[n].dir);
            EXPECT_EQ (found[n]->port, jacks[n].port);
            EXPECT_EQ (found[n]->getBounds(), juce::Rectangle<int> (jacks[n].x, jacks[n].y, 34, 40));
        }
    }
}

// Bays 3 and 4 pass audio through their IN and OUT but take control voltages
// at MOD, so a cable's kind test agrees with the module's ports.
TEST_F (ChannelEffectAndClockPanels, BulkheadJacksTakeTheKindOfTheirBay)
{
    auto panel = make ("mm");
    for (auto* jack : jacksOf (*panel))
    {
        // Inputs come two per bay, so input port / 2 gives the bay; outputs are one per bay. Bays
        // count from 0, so 2 and 3 are the audio bays: input 5 is bay 2's MOD and must be CV,
        // while output 1 is in bay 1 and must be CV too.
        const bool audioBay = (jack->dir == Jack::input ? jack->port / 2 : jack->port) >= 2;
        const bool mod = jack->label == "MOD";
        EXPECT_EQ (jack->kind, audioBay && ! mod ? Port::audio : Port::cv) << jack->label << jack->port;
    }
}

// Lamp n is the one the module's display value n lights: its place tells which.
TEST_F (ChannelEffectAndClockPanels, LampsStandWhereTheirPanelsPutThem)
{
    std::map<juce::String, std::vector<juce::Rectangle<int>>> expected;
    for (int i = 0; i < 4; ++i)
    {
        // The envelope and gate lamps share one column and size, one per row 96 pixels apart.
        expected["env"].push_back ({ 261, 51 + 96 * i, 24, 24 });
        expected["lpg"].push_back ({ 261, 51 + 96 * i, 24, 24 });
        expected["mm"].push_back ({ 252, 98 + 96 * i, 22, 22 });
    }
    expected["dly"] = { { 167, 331, 22, 22 }, { 167, 377, 22, 22 } };
    expected["rev"] = { { 263, 217, 24, 24 } };
    // The clock has four lamps; only their order links each one to a display value.
    expected["pen"] = { { 206, 146, 22, 22 }, { 206, 254, 22, 22 }, { 246, 254, 22, 22 }, { 258, 326, 22, 22 } };
    for (int i = 0; i < 6; ++i)
        expected["mix"].push_back ({ 162, 56 + 52 * i, 20, 20 });
    // The L and R lamps come after the six channel lamps, matching the order lampsOf returns.
    expected["mix"].push_back ({ 104, 388, 20, 20 });
    expected["mix"].push_back ({ 128, 388, 20, 20 });

    for (const auto& [code, lamps] : expected)
    {
        SCOPED_TRACE (code);
        auto panel = make (code.toRawUTF8());
        const auto shown = lampsOf (*panel);
        ASSERT_EQ (shown.size(), lamps.size());
        for (size_t n = 0; n < lamps.size(); ++n)
        {
            // Each lamp must be a direct, visible child of the panel, not just an object the panel
            // holds.
            EXPECT_EQ (shown[n]->getParentComponent(), panel.get()) << n;
            EXPECT_TRUE (shown[n]->isVisible()) << n;
            EXPECT_EQ (shown[n]->getBounds(), lamps[n]) << n;
            // Every lamp of every panel is expected to have the same colour.
            EXPECT_EQ (shown[n]->colour, juce::Colour (0xFFD8402E));
        }
    }
}

TEST_F (ChannelEffectAndClockPanels, ModeBoxesListTheirChoicesAndSetThem)
{
    // Each case names the kind, the parameter id suffix and the box's items in order.
    const struct
    {
        const char* code;
        const char* id; // after the key
        juce::StringArray items;
    } cases[] = {
        { "env", "4.mode", { "TRANSIENT", "SUSTAINED", "CYCLIC" } },
        { "lpg", "4.mode", { "GATE", "COMBO", "FILTER" } },
        { "pen", ".rule", { "UP", "DOWN", "UP/DOWN", "RANDOM", "DRUNK" } },
        { "pen", ".set", { "ALL", "ODD", "EVEN", "PRIME", "TRIPLET", "FIB", "POW2" } },
        { "mm", "3.type", { "ATTEN", "SLEW", "AR", "VCA", "LFO" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto panel = make (c.code);
        // The suffix is appended to the key of the kind's last instance, the same instance make
        // builds the panel for.
        const auto id = lastKey (c.code) + c.id;
        ModeBox* box = nullptr;
        // The box is found by its parameter id; if none matches, box stays null and the ASSERT
        // ends the test.
        for (auto* b : childrenOf<ModeBox> (*panel))
            if (b->paramId == id)
                box = b;
        ASSERT_NE (box, nullptr);

        juce::StringArray items;
        // Items are read by index, so the comparison also checks their order.
        for (int i = 0; i < box->box.getNumItems(); ++i)
            items.add (box->box.getItemText (i));
        EXPECT_EQ (items, c.items);

        // Picking the last item selects the parameter's last choice.
        box->box.setSelectedId (c.items.size(), juce::sendNotificationSync);
        // Item ids start at 1, so the last id N selects choice N - 1: the envelope's third item,
        // CYCLIC, gives 2.
        EXPECT_EQ (plainValue (id), (float) (c.items.size() - 1));
    }
}

//==============================================================================
TEST_F (ChannelEffectAndClockPanels, PulseHoldsOnlyItsOwnChannelsGateWhileDown)
{
    auto panel = make ("env");
    // The reference cast throws if the last envelope instance is not a ThrusterArray.
    auto& envelope = dynamic_cast<ThrusterArray&> (moduleOf (lastKey ("env")));
    const auto holds = childrenOf<HoldButton> (*panel);
    ASSERT_EQ (holds.size(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (holds[(size_t) i]->getButtonText(), "PULSE");
        // One PULSE button per row, 96 pixels apart, left of the row's controls.
        EXPECT_EQ (holds[(size_t) i]->getBounds(), juce::Rectangle<int> (16, 56 + 96 * i, 46, 20));
    }

    // Snapshots the module's manual gate flags, read atomically, in channel order.
    const auto gates = [&envelope]
    {
        std::vector<bool> g;
        for (auto& flag : envelope.manualGate)
            g.push_back (flag.load());
        return g;
    };

    SyntheticMouse mouse (*holds[2]);
    // The press point lies inside the 46 by 20 button.
    mouse.down ({ 20.0f, 10.0f });
    // Only channel 2's gate is set while its button is down; its neighbours stay clear.
    EXPECT_EQ (gates(), (std::vector<bool> { false, false, true, false }));
    mouse.up();
    EXPECT_EQ (gates(), (std::vector<bool> { false, false, false, false }));

    // A panel closed while PULSE is held lets its gate go.
    SyntheticMouse (*holds[3]).down ({ 20.0f, 10.0f });
    // The temporary mouse goes out of scope without releasing, so the button is still down here.
    EXPECT_TRUE (envelope.manualGate[3].load());
    // Destroying the panel while the button is held must clear the gate; otherwise channel 3 would
    // stay open after its panel closed.
    panel.reset();
    EXPECT_EQ (gates(), (std::vector<bool> { false, false, false, false }));
}

//==============================================================================
// The delay's knobs follow its two switches however they are set.
TEST_F (ChannelEffectAndClockPanels, TimeRiftShowsTheKnobsItsSwitchesCallFor)
{
    auto panel = make ("dly");
    auto& rift = dynamic_cast<TimeRiftPanel&> (*panel);
    const auto key = lastKey ("dly");

    // Takes each visible knob's id from its first dot on, so the instance key is dropped and ids
    // compare as suffixes.
    const auto shown = [&rift]
    {
        std::set<juce::String> ids;
        for (auto* knob : childrenOf<LabeledKnob> (rift))
            if (knob->isVisible())
                ids.insert (knob->paramId.fromFirstOccurrenceOf (".", true, false));
        return ids;
    };
    const std::set<juce::String> always { ".fb", ".damp", ".modrate", ".moddepth", ".mix" };
    // Builds the expected set as the always-shown knobs plus the ones a switch state adds.
    const auto with = [&always] (std::initializer_list<const char*> more)
    {
        auto ids = always;
        for (auto* id : more)
            ids.insert (id);
        return ids;
    };

    // With both switches off, the free times and the cross-feed show. Sync swaps times for
    // divisions and tempo, and ping-pong hides the cross-feed.
    EXPECT_EQ (shown(), with ({ ".timeA", ".timeB", ".xfeed" }));

    // Through the parameters, as a preset, a random patch or undo sets them.
    set (key + ".sync", 1.0f);
    EXPECT_EQ (shown(), with ({ ".divA", ".divB", ".tempo", ".xfeed" }));
    // The sync button follows the parameter, not only the knobs.
    EXPECT_TRUE (rift.syncButton().getToggleState());
    set (key + ".pingpong", 1.0f);
    EXPECT_EQ (shown(), with ({ ".divA", ".divB", ".tempo" }));
    set (key + ".sync", 0.0f);
    // Sync off with ping-pong on: times back, cross-feed still hidden.
    EXPECT_EQ (shown(), with ({ ".timeA", ".timeB" }));

    // Through the buttons: a click flips the parameter and the knobs.
    SyntheticMouse (rift.syncButton()).click ({ 10.0f, 10.0f });
    // The click turns sync from off to on, as the previous steps left it off.
    EXPECT_EQ (plainValue (key + ".sync"), 1.0f);
    EXPECT_EQ (shown(), with ({ ".divA", ".divB", ".tempo" }));
    SyntheticMouse (rift.pingPongButton()).click ({ 10.0f, 10.0f });
    // Ping-pong was on, so the click turns it off and the cross-feed knob returns.
    EXPECT_EQ (plainValue (key + ".pingpong"), 0.0f);
    EXPECT_EQ (shown(), with ({ ".divA", ".divB", ".tempo", ".xfeed" }));

    // The pairs share their place; the tempo knob fills the gap by the switches.
    EXPECT_EQ (rift.knob (".divA")->getBounds(), rift.knob (".timeA")->getBounds());
    EXPECT_EQ (rift.knob (".divB")->getBounds(), rift.knob (".timeB")->getBounds());
    EXPECT_EQ (rift.knob (".tempo")->getBounds(), juce::Rectangle<int> (200, 146, 78, 54));
    EXPECT_EQ (rift.syncButton().getBounds(), juce::Rectangle<int> (14, 160, 54, 20));
    EXPECT_EQ (rift.pingPongButton().getBounds(), juce::Rectangle<int> (72, 160, 78, 20));
}

// A panel opened on a delay already synced shows its divisions at once.
TEST_F (ChannelEffectAndClockPanels, TimeRiftOpensOnTheSwitchesAsTheyStand)
{
    const auto key = lastKey ("dly");
    // The switches are set before the panel exists, so only the panel's construction can pick the
    // knobs up.
    set (key + ".sync", 1.0f);
    set (key + ".pingpong", 1.0f);
    auto panel = make ("dly");
    auto& rift = dynamic_cast<TimeRiftPanel&> (*panel);
    EXPECT_TRUE (rift.knob (".divA")->isVisible());
    EXPECT_FALSE (rift.knob (".timeA")->isVisible());
    EXPECT_FALSE (rift.knob (".xfeed")->isVisible());
    EXPECT_TRUE (rift.pingPongButton().getToggleState());
}

//==============================================================================
// What a kind's module publishes for display, in lamp order.
using Published = std::function<std::vector<float> (const Module&)>;

// The cast is unchecked, so M must be the module's real type; each scene pairs its kind with the
// matching type.
template <typename M>
std::vector<float> levelsOf (const Module& module)
{
    std::vector<float> levels;
    // The module's lamps are atomics, each read once per call.
    for (const auto& level : static_cast<const M&> (module).lamps)
        levels.push_back (level.load());
    return levels;
}

// Each panel, fed by its live feed from a processor playing its module, shows
// the module's display values on the lamps that stand for them: every lamp
// within the lamp rule's step of its value after every block, the lamps the
// scene lights lit at some block and the ones it leaves dark dark throughout.
TEST_F (ChannelEffectAndClockPanels, LampsFollowTheirModulesDisplayValues)
{
    // The processor is prepared at 48 kHz with the fixture's block size before any block is
    // rendered.
    processor.prepareToPlay (48000.0, blockSize);
    const int osc = processor.indexForKey ("osc1");
    const auto cableInto = [this, osc] (const juce::String& key, int port)
    {
        // Cables the final output of osc1 into the given input port of the module with that key.
        processor.addCableAndPersist ({ osc, ports::osc::out::final, processor.indexForKey (key), port });
    };

    struct Scene
    {
        const char* code;
        std::function<void (const juce::String& key, PanelBase& panel)> setUp;
        Published published;
        // Indexes into the lamp order: lit lamps must pass 0.25 at some block, dark ones must stay
        // at exactly 0 for every block.
        std::set<int> lit, dark;
    };
    const Scene scenes[] = {
        { "env",
          [] (const juce::String&, PanelBase& panel) { SyntheticMouse (*childrenOf<HoldButton> (panel)[1]).down ({ 20.0f, 10.0f }); },
          levelsOf<ThrusterArray>, { 1 }, { 0, 2, 3 } },
        { "lpg", [this] (const juce::String& key, PanelBase&) { set (key + "3.level", 10.0f); },
          levelsOf<IrisGate>, { 2 }, { 0, 1, 3 } },
        { "dly",
          [&] (const juce::String& key, PanelBase&)
          {
              // Cross-feed and feedback are zeroed before IN B is cabled, and the scene expects
              // lamp 1 to light while lamp 0 stays dark.
              set (key + ".xfeed", 0.0f);
              set (key + ".fb", 0.0f);
              cableInto (key, ports::dly::in::inB);
          },
          levelsOf<TimeRift>, { 1 }, { 0 } },
        { "rev", [&] (const juce::String& key, PanelBase&) { cableInto (key, ports::rev::in::inL); },
          [] (const Module& m) { return std::vector<float> { static_cast<const VoidChamber&> (m).lamp.load() }; },
          { 0 }, {} },
        { "pen", [this] (const juce::String& key, PanelBase&) { set (key + ".run", 1.0f); },
          levelsOf<Pulsar>, { 0 }, {} },
        { "mm", [this] (const juce::String& key, PanelBase&) { set (key + "2.type", (float) Bulkhead::lfo); },
          levelsOf<Bulkhead>, { 1 }, { 0, 2, 3 } },
        { "mix", [&] (const juce::String& key, PanelBase&) { cableInto (key, ports::mix::in::in3); },
          levelsOf<Conflux>, { 2, 6, 7 }, { 0, 1, 3, 4, 5 } },
    };

    for (const auto& scene : scenes)
    {
        SCOPED_TRACE (scene.code);
        const auto key = lastKey (scene.code);
        // The module is placed at position 0 so the processor plays it, and it is removed again at
        // the end of the scene.
        processor.placeModuleAt (key, 0);
        auto panel = make (scene.code);
        // A kind without a registered feed yields null, and the ASSERT ends the test.
        const auto feed = liveFeedFor (scene.code);
        ASSERT_NE (feed, nullptr);
        const auto lamps = lampsOf (*panel);
        auto& module = moduleOf (key);
        // Set-up runs after the panel exists, because the envelope scene presses one of the
        // panel's buttons.
        scene.setUp (key, *panel);

        std::vector<float> highest (lamps.size(), 0.0f);
        for (int block = 0; block < 200; ++block)
        {
            render (1);
            // The feed runs after each block, so the lamps must already match that block's display
            // values.
            feed (*panel, module);
            const auto values = scene.published (module);
            ASSERT_EQ (values.size(), lamps.size());
            for (size_t n = 0; n < values.size(); ++n)
            {
                const float shown = lamps[n]->level;
                // Values are clamped to the lamps' 0 to 1 range before comparing: a value of 1.3
                // must show as 1.0, within one level step.
                EXPECT_NEAR (shown, juce::jlimit (0.0f, 1.0f, values[n]), Led::levelStep) << "lamp " << n;
                // The highest level shown over all blocks decides the lit and dark checks below.
                highest[n] = std::max (highest[n], shown);
            }
        }
        for (int n : scene.lit)
            EXPECT_GT (highest[(size_t) n], 0.25f) << "lamp " << n;
        for (int n : scene.dark)
            EXPECT_EQ (highest[(size_t) n], 0.0f) << "lamp " << n;

        // Taking the module out again keeps the next scene's module the only one placed at
        // position 0.
        processor.removeFromCase (key);
    }
}

} // namespace
