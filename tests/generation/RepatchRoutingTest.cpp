// The re-patching router on a real processor: cases built by hand, a router
// constructed over them, and the cables it lays read back from the graph.

#include "generation/Repatch.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

namespace
{

using End = repatch::Routing::End;
using Placements = std::vector<std::pair<juce::String, int>>;

// One processor for the whole suite (building the pool is the slow part);
// every test starts from no cables and every parameter at its default.
class RoutingTest : public ::testing::Test
{
protected:
    // Created once for the suite and shared. SetUp below is what keeps tests from seeing each
    // other's cables and knob values.
    static void SetUpTestSuite() { shared = std::make_unique<VelunkProcessor>(); }
    static void TearDownTestSuite() { shared.reset(); }

    void SetUp() override
    {
        clearCables();
        // Only ranged parameters have a default to restore; the cast skips the others.
        for (auto* p : proc().getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                ranged->setValueNotifyingHost (ranged->getDefaultValue());
    }

    static VelunkProcessor& proc() { return *shared; }

    static void clearCables()
    {
        // Holds the graph's edit lock while committing an empty cable list, which removes every
        // cable.
        const juce::ScopedLock edit (proc().graph.editLock);
        proc().graph.commit ({});
    }

    static int idx (const juce::String& key)
    {
        const int i = proc().indexForKey (key);
        EXPECT_GE (i, 0) << key;
        return i;
    }

    static int portIndex (const std::vector<velunk::Port>& ports, const juce::String& name)
    {
        for (size_t i = 0; i < ports.size(); ++i)
            if (ports[i].name == name)
                return (int) i;
        // A missing port records a failure and returns -1.
        ADD_FAILURE() << "no port " << name;
        return -1;
    }

    static End out (const juce::String& key, const juce::String& port)
    {
        // Returns an End pair of module index and port index, the form that the router and
        // addCable take.
        return { idx (key), portIndex (proc().graph.modules[(size_t) idx (key)]->outputs, port) };
    }

    static End in (const juce::String& key, const juce::String& port)
    {
        return { idx (key), portIndex (proc().graph.modules[(size_t) idx (key)]->inputs, port) };
    }

    static void patch (End from, End to)
    {
        // A rejected cable is a fatal failure, but it returns only from this helper, not from the
        // calling test.
        ASSERT_TRUE (proc().graph.addCable ({ from.first, from.second, to.first, to.second }));
    }

    // Places the keys on consecutive slots from 0, in the order given, duplicates included.
    static Placements caseOf (std::initializer_list<const char*> keys)
    {
        Placements p;
        int slot = 0;
        for (auto* k : keys)
            p.push_back ({ k, slot++ });
        return p;
    }

    static float value (const juce::String& id)
    {
        auto* p = proc().parameters.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        // Works in plain units: convertFrom0to1 turns the stored normalized value into the knob's
        // own range, and setValue does the reverse.
        return p == nullptr ? 0.0f : p->convertFrom0to1 (p->getValue());
    }

    static void setValue (const juce::String& id, float v)
    {
        auto* p = proc().parameters.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (v));
    }

    static std::vector<velunk::Cable> graphCables() { return proc().graph.copyCables(); }

    // Counts every cable whose destination is this exact module and port.
    static int countInto (End input)
    {
        const auto list = graphCables();
        return (int) std::count_if (list.begin(), list.end(),
                                    [&] (const velunk::Cable& c)
                                    { return c.dstModule == input.first && c.dstPort == input.second; });
    }

    struct Router
    {
        // The defaults are stack 0.45, allModules off, seed 1 and melodic 0.7. The three fixed
        // true flags keep MIDI, keyboards, reverb and delay in the module list, as the first test
        // shows when they are false.
        Router (const Placements& placements, float density, float stack = 0.45f, bool allModules = false,
                juce::int64 seed = 1, float melodic = 0.7f)
            : rng (seed),
              routing (proc(), rng, placements, density, stack, melodic, allModules, true, true, true, locks)
        {
        }

        // rng and locks are declared before routing, so both exist when routing is built from
        // them. Moving routing above them would hand it unconstructed objects.
        juce::Random rng;
        velunk::KnobLocks locks;
        repatch::Routing routing;
    };

    // static inline lets the member be defined here, with no separate definition outside the
    // class.
    static inline std::unique_ptr<VelunkProcessor> shared;
};

//==============================================================================
TEST_F (RoutingTest, ModuleListSkipsWhatTheRunDoesNotAllow)
{
    const auto placements = caseOf ({ "midi", "kbd", "kbd3", "revA", "dlyB", "prgA", "osc1", "nosuch", "osc1", "out" });

    juce::Random rng (3);
    velunk::KnobLocks locks;
    // With the three allow flags on, only prgA, the unknown key and the second osc1 drop out; the
    // rest keep their case order.
    const repatch::Routing all (proc(), rng, placements, 0.5f, 0.5f, 0.5f, false, true, true, true, locks);
    EXPECT_EQ (all.moduleList(), (std::vector<int> { idx ("midi"), idx ("kbd"), idx ("kbd3"), idx ("revA"),
                                                     idx ("dlyB"), idx ("osc1"), idx ("out") }));

    // With those flags off, MIDI, both keyboards, the reverb and the delay are dropped too.
    const repatch::Routing none (proc(), rng, placements, 0.5f, 0.5f, 0.5f, false, false, false, false, locks);
    EXPECT_EQ (none.moduleList(), (std::vector<int> { idx ("osc1"), idx ("out") }));
}

TEST_F (RoutingTest, IdleCaseAtDensityZeroStaysIdleUnlessEveryModuleIsWanted)
{
    // One voice already sounds; a gate, a filter and a shifter sit idle.
    patch (out ("osc1", "final"), in ("out", "in1"));
    const auto placements = caseOf ({ "osc1", "lpgA", "fltA", "shfA", "out" });

    {
        Router r (placements, 0.0f);
        // At density 0 without allModules nothing is added, so the one existing cable stays alone.
        EXPECT_EQ (r.routing.expand(), 0);
        EXPECT_EQ (graphCables().size(), 1u);
    }

    Router r (placements, 0.0f, 0.45f, true);
    // Forcing every module wires each of the three idle ones, and expand returns 3.
    EXPECT_EQ (r.routing.expand(), 3);

    // Each idle module now takes audio in and sends audio to The Bridge.
    for (auto* key : { "lpgA", "fltA", "shfA" })
    {
        const int m = idx (key);
        const auto list = graphCables();
        EXPECT_TRUE (std::any_of (list.begin(), list.end(), [&] (auto& c) { return c.dstModule == m; })) << key;
        EXPECT_TRUE (std::any_of (list.begin(), list.end(),
                                  [&] (auto& c) { return c.srcModule == m && c.dstModule == idx ("out"); }))
            << key;
    }
}

TEST_F (RoutingTest, ExtraBranchRoundsFollowDensityRoundedHalfUp)
{
    // Every module is already touched, so only the extra rounds branch; the
    // gate has three free channels and the shifter none, so each round adds one.
    struct Row
    {
        float density;
        int rounds;
    };
    // The rows fit density times three, rounded half up. 0.16 gives 0.48 and rounds to 0, 0.17
    // gives 0.51 and rounds to 1, and 0.5 gives exactly 1.5 and rounds to 2.
    for (const auto row : { Row { 0.1f, 0 }, Row { 0.16f, 0 }, Row { 0.17f, 1 }, Row { 0.5f, 2 }, Row { 1.0f, 3 } })
    {
        clearCables();
        patch (out ("osc1", "final"), in ("lpgA", "in1"));
        patch (out ("lpgA", "out1"), in ("shfA", "in"));
        patch (out ("shfA", "up"), in ("out", "in1"));

        Router r (caseOf ({ "osc1", "lpgA", "shfA", "out" }), row.density, 0.0f);
        EXPECT_EQ (r.routing.expand(), row.rounds) << row.density;
    }
}

TEST_F (RoutingTest, GateBranchUsesTheFreeChannelAndOpensIt)
{
    patch (out ("osc1", "final"), in ("lpgA", "in1"));
    patch (out ("osc1", "sine"), in ("lpgA", "in3"));
    patch (out ("osc1", "modosc"), in ("lpgA", "in4"));
    patch (out ("lpgA", "out1"), in ("out", "in1"));

    Router r (caseOf ({ "osc1", "lpgA", "out" }), 0.0f);
    r.routing.expand(); // gathers nothing new at density 0
    // The gate's in1, in3 and in4 are taken, so the branch must use in2.
    ASSERT_TRUE (r.routing.branchInto (idx ("lpgA")));

    EXPECT_EQ (countInto (in ("lpgA", "in2")), 1);
    const auto list = graphCables();
    EXPECT_TRUE (std::any_of (list.begin(), list.end(),
                              [&] (auto& c) {
                                  return c.srcModule == idx ("lpgA") && c.srcPort == out ("lpgA", "out2").second
                                      && c.dstModule == idx ("out");
                              }));
    // The new channel is opened to a level of 5.5, while channel 1's level stays at 0.
    EXPECT_FLOAT_EQ (value ("lpgA2.level"), 5.5f);
    EXPECT_FLOAT_EQ (value ("lpgA1.level"), 0.0f);

    // No free channel left: nothing more to branch.
    EXPECT_FALSE (r.routing.branchInto (idx ("lpgA")));
    // Neither The Bridge nor a module without audio inputs can be branched.
    EXPECT_FALSE (r.routing.branchInto (idx ("out")));
    EXPECT_FALSE (r.routing.branchInto (idx ("osc1")));
}

TEST_F (RoutingTest, BranchedModulesSendARandomOutputAndNeverCloseALoop)
{
    std::set<int> shifterOutputs;
    std::set<int> gateSources;

    for (int seed = 1; seed <= 40; ++seed)
    {
        // The gate feeds the reverb, so the reverb may not feed the gate back.
        clearCables();
        patch (out ("osc1", "final"), in ("lpgA", "in1"));
        patch (out ("lpgA", "out1"), in ("revA", "inL"));
        patch (out ("revA", "outL"), in ("out", "in1"));
        patch (out ("osc2", "final"), in ("dlyA", "inA"));
        patch (out ("dlyA", "outA"), in ("out", "in2"));

        // The seed changes each run so that, over 40 runs, both sets below collect every choice
        // the router makes.
        Router r (caseOf ({ "osc1", "osc2", "lpgA", "revA", "dlyA", "out" }), 0.0f, 0.0f, false, seed);
        ASSERT_TRUE (r.routing.branchInto (idx ("lpgA")));
        for (const auto& c : graphCables())
            if (c.dstModule == idx ("lpgA") && c.dstPort != 0)
            {
                // Collects the sources of the gate's newly fed channels; in1, patched in setup, is
                // skipped by the port test.
                gateSources.insert (c.srcModule);
                // Only the delay channel that carries sound may feed it.
                if (c.srcModule == idx ("dlyA"))
                {
                    EXPECT_EQ (c.srcPort, 0);
                }
            }

        // A shifter branched in sends one of its three outputs to The Bridge.
        clearCables();
        patch (out ("osc1", "final"), in ("lpgA", "in1"));
        patch (out ("lpgA", "out1"), in ("out", "in1"));
        Router again (caseOf ({ "osc1", "shfA", "lpgA", "out" }), 0.0f, 0.0f, false, seed);
        ASSERT_TRUE (again.routing.branchInto (idx ("shfA")));
        for (const auto& c : graphCables())
            if (c.srcModule == idx ("shfA"))
            {
                EXPECT_EQ (c.dstModule, idx ("out"));
                shifterOutputs.insert (c.srcPort);
            }
    }

    // Over all seeds the gate is fed by both oscillators and by the delay, but never by revA,
    // which sits after the gate.
    EXPECT_EQ (gateSources, (std::set<int> { idx ("osc1"), idx ("osc2"), idx ("dlyA") }));
    // All three shifter outputs turn up across the 40 seeds.
    EXPECT_EQ (shifterOutputs, (std::set<int> { 0, 1, 2 }));
}

TEST_F (RoutingTest, PulseInputsRefuseLoopsAndPitchInputsTakeOnlyPitch)
{
    // penA already clocks envA's trigger and mmA already feeds souA; these two cables set up the
    // loop cases checked below.
    patch (out ("penA", "tick"), in ("envA", "trig1"));
    patch (out ("mmA", "out1"), in ("souA", "rateCv1"));

    Router r (caseOf ({ "penA", "envA", "souA", "mmA", "out" }), 0.0f);
    const auto& routing = r.routing;

    // A trigger fed back from what it drives would close a loop; a cv input may.
    EXPECT_FALSE (routing.compatible (out ("envA", "env1"), in ("penA", "clkIn")));
    // penB drives nothing, so the same kind of cable into it is allowed.
    EXPECT_TRUE (routing.compatible (out ("envA", "env2"), in ("penB", "clkIn")));
    EXPECT_TRUE (routing.compatible (out ("souA", "fluct1"), in ("mmA", "in1")));
    // Triggers take pulses and envelope shapes only.
    EXPECT_FALSE (routing.compatible (out ("souA", "fluct1"), in ("penB", "clkIn")));
    EXPECT_TRUE (routing.compatible (out ("seq", "pulseA"), in ("penB", "clkIn")));
    // envA's own output may not trigger its own second channel.
    EXPECT_FALSE (routing.compatible (out ("envA", "env1"), in ("envA", "trig2")));

    struct Row
    {
        const char* key;
        const char* port;
        bool pitch;
    };
    for (const auto row :
         { Row { "seq", "cvA", true }, Row { "seq", "cvB", true }, Row { "rotA", "cv", true },
           Row { "midi", "pitch", true }, Row { "kbd", "pitch", true }, Row { "loopA", "pitch", true },
           Row { "seq", "pulseA", false }, Row { "midi", "vel", false }, Row { "souA", "fluct1", false },
           Row { "envB", "env1", false }, Row { "kbd", "press", false } })
    {
        // Each row is checked against both osc1's pitch input and loopB's pitch input, and the two
        // must agree.
        EXPECT_EQ (routing.compatible (out (row.key, row.port), in ("osc1", "pitch")), row.pitch)
            << row.key << "." << row.port;
        EXPECT_EQ (routing.compatible (out (row.key, row.port), in ("loopB", "pitchIn")), row.pitch)
            << row.key << "." << row.port;
    }
    // Any control output may steer an ordinary cv input; audio never joins control.
    EXPECT_TRUE (routing.compatible (out ("seq", "pulseA"), in ("osc1", "timbre")));
    EXPECT_FALSE (routing.compatible (out ("osc2", "final"), in ("osc1", "timbre")));
}

TEST_F (RoutingTest, WokenEnvelopeCyclesWithinBoundsAndLockedKnobsStay)
{
    setValue ("envA2.attack", 0.005f);
    setValue ("envA2.decay", 5.0f);
    setValue ("envA3.attack", 3.0f);
    setValue ("envA3.decay", 0.02f);
    setValue ("envA1.attack", 0.005f);
    patch (out ("penA", "tick"), in ("envA", "trig1"));

    {
        Router r (caseOf ({ "envA", "penA", "out" }), 0.0f);
        r.routing.wakeSource (out ("envA", "env2"));
        r.routing.wakeSource (out ("envA", "env3"));
        r.routing.wakeSource (out ("envA", "env1")); // triggered: left as it is
    }

    // env2 had no trigger, so waking it sets mode 2, the cycling mode.
    EXPECT_FLOAT_EQ (value ("envA2.mode"), 2.0f);
    // The times are clamped. Attack 0.005 rises to 0.02 and attack 3 falls to 1.5; decay 5 falls
    // to 3 and decay 0.02 rises to 0.08.
    EXPECT_NEAR (value ("envA2.attack"), 0.02f, 1e-4f);
    EXPECT_NEAR (value ("envA2.decay"), 3.0f, 1e-3f);
    EXPECT_NEAR (value ("envA3.attack"), 1.5f, 1e-3f);
    EXPECT_NEAR (value ("envA3.decay"), 0.08f, 1e-4f);
    // env1 is triggered by penA, so waking it leaves mode 1 and its attack as they were.
    EXPECT_FLOAT_EQ (value ("envA1.mode"), 1.0f);
    EXPECT_NEAR (value ("envA1.attack"), 0.005f, 1e-5f);

    // With the attack locked, the mode (a choice) still changes but the attack does not.
    setValue ("envA4.attack", 0.005f);
    setValue ("envA4.decay", 5.0f);
    juce::ValueTree state ("PARAMS");
    state.setProperty ("knobHeld", "envA4.attack,envA4.mode", nullptr);
    // The locks read the comma list in knobHeld. The mode is listed too, yet the test expects it
    // to change, while the attack holds.
    const velunk::KnobLocks locks (state, true);
    juce::Random rng (1);
    repatch::Routing locked (proc(), rng, caseOf ({ "envA", "out" }), 0.0f, 0.0f, 0.0f, false, true, true, true, locks);
    locked.wakeSource (out ("envA", "env4"));

    EXPECT_FLOAT_EQ (value ("envA4.mode"), 2.0f);
    EXPECT_NEAR (value ("envA4.attack"), 0.005f, 1e-5f);
    // The unlocked decay is still clamped from 5 to 3.
    EXPECT_NEAR (value ("envA4.decay"), 3.0f, 1e-3f);
}

TEST_F (RoutingTest, ModulateRespectsTheSingleAndStackingLimits)
{
    struct Row
    {
        float stack;
        int stacked;
    };
    for (const auto row : { Row { 0.45f, 2 }, Row { 0.8f, 3 } })
    {
        clearCables();
        patch (out ("osc1", "final"), in ("lpgA", "in1"));
        patch (out ("lpgA", "out1"), in ("out", "in1"));

        Router r (caseOf ({ "seq", "penA", "souA", "osc1", "lpgA", "out" }), 0.0f, row.stack);
        r.routing.expand(); // density 0: gathers sources and inputs, adds nothing
        ASSERT_FALSE (r.routing.sources().empty());

        const auto cv1 = in ("lpgA", "cv1");
        // The first plain call lays one cable. A second plain call must then refuse, because the
        // input is already fed.
        EXPECT_TRUE (r.routing.modulate (cv1, false));
        EXPECT_FALSE (r.routing.modulate (cv1, false)) << "a plain pass never adds a second cable";

        int stacked = 1;
        // Stacking calls keep adding cables until the stack limit. Counting the first cable, stack
        // 0.45 ends at two and 0.8 at three.
        while (r.routing.modulate (cv1, true))
            ++stacked;
        EXPECT_EQ (stacked, row.stacked) << row.stack;
        EXPECT_EQ (countInto (cv1), row.stacked);

        // No two cables into it from the same output.
        std::set<End> from;
        for (const auto& c : graphCables())
            if (c.dstModule == cv1.first && c.dstPort == cv1.second)
            {
                EXPECT_TRUE (from.insert ({ c.srcModule, c.srcPort }).second);
            }
    }
}

TEST_F (RoutingTest, ModulatedTriggerMakesTheEnvelopeTransientUnlessItCycles)
{
    setValue ("envA1.mode", 1.0f);
    setValue ("envA1.attack", 0.9f);
    setValue ("envA2.mode", 2.0f);
    setValue ("envA2.attack", 0.9f);

    Router r (caseOf ({ "seq", "envA", "out" }), 0.0f);
    r.routing.expand();
    // Both triggers must take a cable so the effect on each envelope's mode can be compared.
    ASSERT_TRUE (r.routing.modulate (in ("envA", "trig1"), false));
    ASSERT_TRUE (r.routing.modulate (in ("envA", "trig2"), false));

    // The one-shot envelope turns transient, with mode going from 1 to 0 and attack from 0.9 to
    // 0.2. The cycling envelope keeps mode 2 and attack 0.9.
    EXPECT_FLOAT_EQ (value ("envA1.mode"), 0.0f);
    EXPECT_NEAR (value ("envA1.attack"), 0.2f, 1e-4f);
    EXPECT_FLOAT_EQ (value ("envA2.mode"), 2.0f);
    EXPECT_NEAR (value ("envA2.attack"), 0.9f, 1e-3f);
}

TEST_F (RoutingTest, ClockedSampleAndHoldGetsAClockWhenWoken)
{
    Router r (caseOf ({ "penA", "souA", "out" }), 0.0f);
    r.routing.expand();
    // Waking souA's srv2 output must add exactly one cable, from penA into srvPulse2.
    r.routing.wakeSource (out ("souA", "srv2"));

    const auto list = graphCables();
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (list[0].dstModule, idx ("souA"));
    EXPECT_EQ (list[0].dstPort, in ("souA", "srvPulse2").second);
    EXPECT_EQ (list[0].srcModule, idx ("penA"));
}

TEST_F (RoutingTest, MemoryCoreOnlyOffersWhatItPlays)
{
    patch (out ("osc1", "final"), in ("mixA", "in2"));
    Router r (caseOf ({ "loopA", "mixA", "mixB", "out" }), 0.0f);
    const auto& routing = r.routing;

    // A stopped, empty loop offers nothing; a running one its bar pulse only.
    for (int o = 0; o < 3; ++o)
        EXPECT_FALSE (routing.controlSourceReady (idx ("loopA"), o));
    // Starting play makes only output 2 ready, the bar pulse named in the comment above; outputs 0
    // and 1 stay off.
    setValue ("loopA.play", 1.0f);
    EXPECT_FALSE (routing.controlSourceReady (idx ("loopA"), 0));
    EXPECT_FALSE (routing.controlSourceReady (idx ("loopA"), 1));
    EXPECT_TRUE (routing.controlSourceReady (idx ("loopA"), 2));

    // A mixer's follower moves only when something plays into it.
    EXPECT_TRUE (routing.controlSourceReady (idx ("mixA"), 2));
    // mixA has osc1 in its in2 from the start, while mixB has nothing, so mixB's follower is not
    // ready.
    EXPECT_FALSE (routing.controlSourceReady (idx ("mixB"), 2));
}

TEST_F (RoutingTest, UsefulControlInputsSteerOnlyFedChannels)
{
    patch (out ("osc1", "final"), in ("lpgA", "in2"));
    patch (out ("osc1", "final"), in ("fltA", "in3"));
    patch (out ("osc1", "final"), in ("dlyA", "inB"));
    patch (out ("osc1", "final"), in ("rtrA", "in1"));
    patch (out ("osc1", "final"), in ("mixA", "in2"));

    Router r (caseOf ({ "osc1", "out" }), 0.0f);
    const auto& routing = r.routing;

    struct Row
    {
        const char* key;
        const char* port;
        bool useful;
    };
    // A gate, filter, delay or mixer cv input counts only where its matching audio channel is fed,
    // so lpgA's in2 makes cv2 useful but not cv1. osc1's pitch is useful and osc2's is not. envA
    // trig1 and souA qrvPulse are expected to be useful with no cable into their modules.
    for (const auto row : { Row { "lpgA", "cv2", true }, Row { "lpgA", "cv1", false }, Row { "fltA", "cv3", true },
                            Row { "fltA", "cv1", false }, Row { "dlyA", "tcvB", true }, Row { "dlyA", "tcvA", false },
                            Row { "rtrA", "xcv1", true }, Row { "rtrA", "ycv1", true }, Row { "rtrA", "xcv2", false },
                            Row { "mixA", "panCv2", true }, Row { "mixA", "panCv1", false },
                            Row { "osc1", "pitch", true }, Row { "osc2", "pitch", false }, Row { "shfA", "cv", false },
                            Row { "envA", "trig1", true }, Row { "souA", "qrvPulse", true } })
    {
        const auto input = in (row.key, row.port);
        EXPECT_EQ (routing.usefulControlInput (input.first, input.second), row.useful) << row.key << "." << row.port;
    }
}

TEST_F (RoutingTest, NothingIsAddedOnceThePatchHoldsItsCableLimit)
{
    // 192 distinct control cables: every Uncertainty Drive's five cv outputs
    // into the cv inputs of the gates.
    int made = 0;
    // Each souIndex entry s sends outputs 3 to 7 to two gates, and made counts cables until
    // maxCables. For example, s = 5, o = 4, g = 1 goes to lpgIndex[(1 + 5) % 24], port 4 + 5 % 4 =
    // 5.
    for (int s = 0; s < 24 && made < repatch::Routing::maxCables; ++s)
        for (int o = 3; o < 8 && made < repatch::Routing::maxCables; ++o)
            for (int g = 0; g < 2 && made < repatch::Routing::maxCables; ++g, ++made)
                patch ({ proc().souIndex[(size_t) s], o },
                       { proc().lpgIndex[(size_t) (o - 3 + 5 * g) % 24], 4 + s % 4 });
    ASSERT_EQ (graphCables().size(), (size_t) repatch::Routing::maxCables);

    Router r (caseOf ({ "souA", "souB", "lpgA", "lpgB", "osc1", "osc2", "envA", "penA", "seq", "mmA", "spcA", "out" }),
              1.0f, 1.0f, true);
    // Even at full density, full stack and with every module wanted, expand adds nothing once the
    // cap is reached.
    EXPECT_EQ (r.routing.expand(), 0);
    EXPECT_EQ (graphCables().size(), (size_t) repatch::Routing::maxCables);
}

TEST_F (RoutingTest, SameSeedSameCables)
{
    const auto placements = caseOf ({ "midi", "seq", "penA", "souA", "osc1", "osc2", "twsA", "envA", "lpgA", "fltA",
                                      "dlyA", "revA", "mixA", "rtrA", "shfA", "spcA", "mmA", "out" });
    auto run = [&]
    {
        clearCables();
        patch (out ("osc1", "final"), in ("lpgA", "in1"));
        patch (out ("envA", "env1"), in ("lpgA", "cv1"));
        patch (out ("lpgA", "out1"), in ("out", "in1"));
        // Each run uses the same seed, 77, and the same starting cables.
        Router r (placements, 0.9f, 0.9f, true, 77);
        const int added = r.routing.expand();
        // The router's own cable list must match what the graph holds after expand.
        EXPECT_EQ (r.routing.cableList(), graphCables());
        return std::make_pair (added, graphCables());
    };

    const auto first = run();
    const auto second = run();
    EXPECT_EQ (first, second);
    // More than ten cables rules out the two runs agreeing only because nothing was added.
    EXPECT_GT (first.second.size(), 10u);
}

} // namespace
