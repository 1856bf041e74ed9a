/*
 * Checks the whole-patch randomizer on one shared processor. The naming helpers that turn kinds
 * into instance keys are tested first. Then many randomizePatch runs are checked against fixed
 * rules for placements, cables and key knobs. checkPatch holds the rules every run must keep,
 * render plays a patch through processBlock for the audio checks, and setOption writes generator
 * options straight into the parameter state. SetUp restores default options and a 24-slot case;
 * some tests call it again inside a loop, and one re-patches an existing case and counts the
 * control cables on each input.
 */
#include <generation/Randomizer.h>
#include <frame/CaseLayout.h>
#include <frame/ModuleKinds.h>
#include <frame/Ports.h>
#include <processor/PluginProcessor.h>
#include "GeneratorOptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <tuple>

namespace
{
using velunk::Cable;

// One processor for the whole file: building the pool is the expensive part,
// and a random patch resets every knob, cable and placement anyway.
class RandomPatch : public ::testing::Test
{
protected:
    // Built once per suite and destroyed after it. Every test reuses this processor, so each test
    // must set the options it relies on, as SetUp does for the defaults.
    static void SetUpTestSuite() { shared = std::make_unique<VelunkProcessor>(); }
    static void TearDownTestSuite() { shared.reset(); }

    void SetUp() override
    {
        // Start every test from default options and the default case size.
        velunk::test::resetGeneratorOptions (p().parameters.state);
        p().setCaseSize (24);
    }

    static VelunkProcessor& p() { return *shared; }

    static void setOption (const char* key, const juce::var& value)
    {
        p().parameters.state.setProperty (key, value, nullptr);
    }

    static float knob (const juce::String& id)
    {
        auto* raw = p().parameters.getRawParameterValue (id);
        // An unknown ID gives NaN, so any range check on it fails instead of passing on a default.
        return raw != nullptr ? raw->load() : std::numeric_limits<float>::quiet_NaN();
    }

    static juce::String caseList()
    {
        return p().parameters.state.getChildWithName ("CABINET").getProperty ("modules").toString();
    }

    static std::map<juce::String, int> kindCounts (const std::vector<std::pair<juce::String, int>>& placements)
    {
        std::map<juce::String, int> counts;
        // Counts placements per kind code as codeOfKey reports it, such as osc for osc12.
        for (const auto& placement : placements)
            ++counts[velunk::kinds::codeOfKey (placement.first)];
        return counts;
    }

    // Everything a random patch must hold, whatever its seed and options.
    static void checkPatch (int seed, bool caseMustBeFull)
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        auto& proc = p();
        const int size = proc.getCaseSize();
        const auto placements = proc.getPlacements();
        const auto cables = proc.graph.copyCables();

        // Placements: known modules, each once, inside the case and its row, no overlaps.
        std::set<juce::String> placedKeys;
        // One counter per slot; a slot counted twice shows an overlap.
        std::vector<int> cells ((size_t) size, 0);
        int taken = 0;
        for (const auto& [key, slot] : placements)
        {
            // Fatal checks here return only from checkPatch and not from the test, which is why
            // the caller checks HasFatalFailure.
            ASSERT_GE (proc.indexForKey (key), 0) << key;
            EXPECT_TRUE (placedKeys.insert (key).second) << "placed twice: " << key;
            const int width = velunk::caseLayout::moduleWidth (key);
            ASSERT_GE (slot, 0) << key;
            ASSERT_LE (slot + width, size) << key;
            // The case holds rows of six slots. A module at slot 4 with width 2 ends at 6 and
            // passes; one at slot 5 with width 2 reaches 7 and fails.
            EXPECT_LE (slot % 6 + width, 6) << key << " crosses a row";
            for (int s = slot; s < slot + width; ++s)
                EXPECT_EQ (cells[(size_t) s]++, 0) << "slot " << s << " taken twice";
            taken += width;
        }
        if (caseMustBeFull)
        {
            EXPECT_EQ (taken, size);
        }

        // Upper counts per kind in one patch. A kind missing from this map may appear at most
        // once, since the check below applies 1 to it.
        static const std::map<juce::String, int> fillCaps { { "osc", 6 }, { "tws", 3 }, { "lpg", 3 }, { "env", 3 },
                                                            { "flt", 3 }, { "sou", 2 }, { "pen", 2 }, { "seq", 2 },
                                                            { "mm", 2 },  { "dly", 2 }, { "rev", 2 }, { "mix", 1 } };
        for (const auto& [kind, n] : kindCounts (placements))
        {
            const auto cap = fillCaps.find (kind);
            EXPECT_LE (n, cap != fillCaps.end() ? cap->second : 1) << kind;
        }

        // Cables: distinct, between placed modules, matching port kinds.
        std::set<std::tuple<int, int, int, int>> seen;
        std::set<std::pair<int, int>> fedInputs;
        for (const auto& c : cables)
        {
            // Cables are compared as whole source and destination tuples, so one output may still
            // feed several inputs.
            EXPECT_TRUE (seen.insert ({ c.srcModule, c.srcPort, c.dstModule, c.dstPort }).second) << "duplicate cable";
            const auto srcKey = proc.keyForIndex (c.srcModule), dstKey = proc.keyForIndex (c.dstModule);
            EXPECT_EQ (placedKeys.count (srcKey), 1u) << "unplaced source " << srcKey;
            EXPECT_EQ (placedKeys.count (dstKey), 1u) << "unplaced destination " << dstKey;
            const auto& src = *proc.graph.modules[(size_t) c.srcModule];
            const auto& dst = *proc.graph.modules[(size_t) c.dstModule];
            ASSERT_LT (c.srcPort, (int) src.outputs.size());
            ASSERT_LT (c.dstPort, (int) dst.inputs.size());
            EXPECT_TRUE (
                velunk::portKindsCompatible (src.outputs[(size_t) c.srcPort].kind, dst.inputs[(size_t) c.dstPort].kind))
                << srcKey << " -> " << dstKey;
            // Records each fed input so the envelope check below can ask whether a channel has a
            // trigger.
            fedInputs.insert ({ c.dstModule, c.dstPort });
        }

        // An envelope channel in use either has a trigger or cycles by itself.
        for (const auto& c : cables)
        {
            const auto key = proc.keyForIndex (c.srcModule);
            if (! key.startsWith ("env"))
                continue;
            // Treats the envelope input with the same index as the used output as that channel's
            // trigger: output 0 of envA is checked against input 0.
            const bool triggered = fedInputs.count ({ c.srcModule, c.srcPort }) > 0;
            // Builds the mode ID from the key and the port number plus one, so envA port 0 reads
            // envA1.mode. A rounded value of 2 is the cycling mode the tests expect for envelopes
            // that run by themselves.
            const bool cyclic = std::lround (knob (key + juce::String (c.srcPort + 1) + ".mode")) == 2;
            EXPECT_TRUE (triggered || cyclic) << key << " channel " << c.srcPort + 1;
        }

        const auto idea = proc.parameters.state.getProperty ("patchIdea").toString();
        // The idea text must end in one of three density phrases, each after two spaces, a dash
        // and two spaces.
        EXPECT_TRUE (idea.endsWith ("  -  lightly patched") || idea.endsWith ("  -  moderately patched")
                     || idea.endsWith ("  -  densely patched"))
            << idea;
        EXPECT_TRUE (proc.parameters.state.getProperty ("patchName").toString().isNotEmpty());

        // out.master, read in its plain units, must fall between 2.5 and 7, with a small float
        // margin on each side.
        const float master = knob ("out.master");
        EXPECT_GE (master, 2.5f - 1.0e-4f);
        EXPECT_LE (master, 7.0f + 1.0e-4f);
    }

    // Plays the current patch for two seconds, with a held note when it has a
    // MIDI module; returns the largest absolute sample, NaN if any is not finite.
    static float render()
    {
        auto& proc = p();
        constexpr int block = 512;
        // At 48000 Hz and 512-sample blocks, the loop below runs 2 * 48000 / 512 = 187 blocks.
        // Integer division drops the last half block, so the render lasts just under two seconds.
        proc.prepareToPlay (48000.0, block);
        juce::AudioBuffer<float> buffer (2, block);
        float peak = 0.0f;
        // Looks for the substring midi anywhere in the case list rather than for an exact key.
        const bool midi = caseList().contains ("midi");
        for (int b = 0; b < 2 * 48000 / block; ++b)
        {
            juce::MidiBuffer events;
            // The note starts in the first block only and is held for the rest of the render.
            if (b == 0 && midi)
                events.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            buffer.clear();
            proc.processBlock (buffer, events);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                {
                    const float s = buffer.getSample (ch, i);
                    if (! std::isfinite (s))
                        return std::numeric_limits<float>::quiet_NaN();
                    peak = std::max (peak, std::abs (s));
                }
        }
        // Releases the note so the next test does not find it held on the shared processor.
        if (midi)
        {
            juce::MidiBuffer events;
            events.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
            proc.processBlock (buffer, events);
        }
        proc.releaseResources();
        return peak;
    }

    static std::unique_ptr<VelunkProcessor> shared;
};

// The static member needs this single definition outside the class.
std::unique_ptr<VelunkProcessor> RandomPatch::shared;

TEST (RandomPatchNaming, KeysKindsAndFlowRanks)
{
    using namespace velunk::randomizer;
    const std::vector<std::tuple<const char*, int, const char*>> keys {
        { "midi", 0, "midi" },   { "out", 3, "out" },   { "osc", 11, "osc12" }, { "env", 2, "envC" },
        { "mm", 1, "mmB" },      { "seq", 0, "seq" },   { "seq", 11, "seq12" }, { "kbd", 1, "kbd2" },
        { "loop", 11, "loopL" }, { "shf", 23, "shfX" }, { "prg", 0, "" },       { "xyz", 0, "" },
    };
    for (const auto& [kind, n, key] : keys)
    {
        // The expected keys show the numbering per kind. osc counts from 1 (index 11 gives osc12),
        // and env uses letters (index 2 gives envC). Index 0 of midi and seq gives the bare kind,
        // while prg or an unknown kind gives an empty key.
        EXPECT_EQ (instancePrefix (kind, n), juce::String (key)) << kind << " " << n;
        // An empty key has no kind to check, so codeOfKey is tested only on real keys.
        if (*key != 0)
        {
            EXPECT_EQ (velunk::kinds::codeOfKey (key), juce::String (kind));
        }
    }

    // Ranks rise from midi at 0 through seq12 and loopL to out at 19; prgA gets 99.
    EXPECT_EQ (flowRank ("seq12"), 2);
    EXPECT_EQ (flowRank ("loopL"), 16);
    EXPECT_EQ (flowRank ("out"), 19);
    EXPECT_EQ (flowRank ("midi"), 0);
    EXPECT_EQ (flowRank ("prgA"), 99);

    EXPECT_EQ (instanceCap ("out"), 1);
    EXPECT_EQ (instanceCap ("seq"), 12);
    EXPECT_EQ (instanceCap ("lpg"), 24);
    EXPECT_EQ (recipes().size(), 10u);
}

TEST_F (RandomPatch, FourSlotCaseHoldsOneVoiceThroughGateAndEnvelope)
{
    p().setCaseSize (4);
    const int osc = p().indexForKey ("osc1"), lpg = p().indexForKey ("lpgA"), env = p().indexForKey ("envA");
    const int out = p().indexForKey ("out");
    namespace ports = velunk::ports;
    const std::vector<Cable> expected { { osc, ports::osc::out::final, lpg, ports::lpg::in::in1 },
                                        { env, ports::env::out::env1, lpg, ports::lpg::in::cv1 },
                                        { lpg, ports::lpg::out::out1, out, ports::out::in::in1 } };

    for (int seed = 0; seed < 40; ++seed)
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        // Spreads the seeds far apart and across zero: seed 0 gives -100000 and seed 39 gives
        // 208841.
        p().randomizePatch (seed * 7919 - 100000, false);
        // A four-slot case must come out the same whatever the seed: one oscillator through the
        // gate, the envelope opening the gate, and the master at 7.
        EXPECT_EQ (caseList(), "osc1@0,lpgA@1,envA@2,out@3");
        EXPECT_EQ (p().graph.copyCables(), expected);
        EXPECT_NEAR (knob ("out.master"), 7.0f, 1.0e-4f);
        // No clock, no MIDI: the only envelope cycles on its own, the gate opens by it alone.
        EXPECT_EQ (std::lround (knob ("envA1.mode")), 2);
        EXPECT_NEAR (knob ("lpgA1.level"), 0.0f, 1.0e-6f);
    }
}

TEST_F (RandomPatch, EveryPatchKeepsTheRulesAcrossSeedsAndOptionExtremes)
{
    struct Setup
    {
        const char* name;
        std::vector<std::pair<const char*, juce::var>> options;
        bool full;
    };
    // Each setup lists the options written over the defaults and whether the case must be filled.
    // The varied fill setup puts randCaseMin above randCaseMax and does not require a full case.
    const std::vector<Setup> setups {
        { "defaults", {}, true },
        { "rolled case sizes", { { "randCaseSize", true } }, true },
        { "no midi, reverb or delay",
          { { "randomMidi", false }, { "randReverb", false }, { "randDelay", false } },
          true },
        { "densest",
          { { "randPatchMin", 1.0 }, { "randPatchMax", 1.0 }, { "randStack", 1.0 }, { "randKnobVar", 1.0 } },
          true },
        { "lightest",
          { { "randPatchMin", 0.0 }, { "randPatchMax", 0.0 }, { "randStack", 0.0 }, { "randKnobVar", 0.0 } },
          true },
        { "varied fill",
          { { "randCaseVary", true }, { "randCaseMin", 0.9 }, { "randCaseMax", 0.1 }, { "randCaseSize", true } },
          false },
    };

    // The seed carries on from one setup into the next instead of restarting at 12345.
    int seed = 12345;
    for (const auto& setup : setups)
    {
        SCOPED_TRACE (setup.name);
        // Calls SetUp directly so options from the previous setup do not leak into this one.
        SetUp();
        for (const auto& [key, value] : setup.options)
            setOption (key, value);

        // Steps the seed with a linear congruential rule in unsigned 32-bit arithmetic, where
        // overflow wraps, then casts the result back to int.
        for (int run = 0; run < 50; ++run, seed = (int) ((uint32_t) seed * 1103515245u + 12345u))
        {
            p().randomizePatch (seed, false);
            checkPatch (seed, setup.full);
            // checkPatch's fatal assertions end only checkPatch itself, so the test stops here
            // instead of running on with a broken patch.
            if (HasFatalFailure())
                return;

            const auto list = caseList();
            if (juce::String (setup.name) == "no midi, reverb or delay")
            {
                EXPECT_FALSE (list.contains ("midi") || list.contains ("kbd") || list.contains ("rev")
                              || list.contains ("dly"))
                    << list;
            }
        }
    }
}

TEST_F (RandomPatch, SameSeedGivesTheSameState)
{
    auto snapshot = []
    {
        // The snapshot joins the case list, name, idea, every cable and every parameter value at
        // seven decimals, so any difference in state shows as a different string.
        juce::String text = caseList() + "|" + p().parameters.state.getProperty ("patchName").toString() + "|"
                          + p().parameters.state.getProperty ("patchIdea").toString() + "|";
        for (const auto& c : p().graph.copyCables())
            text << c.srcModule << "." << c.srcPort << ">" << c.dstModule << "." << c.dstPort << ",";
        for (auto* parameter : p().getParameters())
            text << juce::String (parameter->getValue(), 7) << ",";
        return text;
    };

    setOption ("randCaseSize", true);
    // Includes the lowest int. Adding one to it stays in range, so seed + 1 below does not
    // overflow.
    for (int seed : { 1, -77, 2024, std::numeric_limits<int>::min() })
    {
        p().randomizePatch (seed, false);
        const auto first = snapshot();
        p().randomizePatch (seed + 1, false);
        // A neighbouring seed must change the state, which shows the snapshot can tell runs apart.
        EXPECT_NE (snapshot(), first);
        p().randomizePatch (seed, false);
        EXPECT_EQ (snapshot(), first) << "seed " << seed;
    }
}

TEST_F (RandomPatch, HostileOptionsStillGiveANormalPatch)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN, both infinities, huge and negative numbers and a non-numeric string are each written
    // into every listed option.
    const std::vector<juce::var> values { nan, inf, -inf, 1.0e9, -1.0e9, -0.5, juce::var ("twelve") };

    int seed = 99;
    for (const auto& value : values)
    {
        SCOPED_TRACE (value.toString().toStdString());
        for (const char* key :
             { "randPatchMin", "randPatchMax", "randCaseMin", "randCaseMax", "randKnobVar", "randStack", "rpMelodic" })
            setOption (key, value);
        for (bool vary : { false, true })
        {
            setOption ("randCaseVary", vary);
            p().randomizePatch (++seed, false);
            // A varied case may leave slots empty, so a full case is demanded only when
            // randCaseVary is off.
            checkPatch (seed, ! vary);
            for (auto* parameter : p().getParameters())
                ASSERT_TRUE (std::isfinite (parameter->getValue())) << parameter->getName (64);
        }
    }

    // A case size from a hostile state is bounded: a case of at least one slot
    // and at most caseLayout::maxSize, never a crash or a runaway loop.
    for (const auto& [size, expected] : std::vector<std::pair<int, juce::String>> {
             { 0, "osc1@0" }, { -8, "osc1@0" }, { 3, "osc1@0,lpgA@1,envA@2" }, { 1000000000, {} } })
    {
        // Sizes 0 and -8 are expected to give a one-slot case holding osc1, and size 3 gives osc1,
        // lpgA and envA. For 1000000000 only the bound on each slot is checked.
        p().setCaseSize (size);
        p().randomizePatch (++seed, false);
        if (expected.isNotEmpty())
        {
            EXPECT_EQ (caseList(), expected) << "size " << size;
        }
        for (const auto& [key, slot] : p().getPlacements())
            EXPECT_LT (slot, velunk::caseLayout::maxSize) << key;
    }
}

TEST_F (RandomPatch, RePatchHoldsTheStackingLimit)
{
    // Density 0 leaves the wiring to the voice plan, where a control input
    // takes at most 1, 2 or 3 cables as the stack option allows.
    for (const auto& [stack, limit] : std::vector<std::pair<double, int>> { { 0.0, 1 }, { 0.45, 2 }, { 0.8, 3 } })
    {
        for (int seed = 0; seed < 20; ++seed)
        {
            SetUp();
            setOption ("randPatchMin", 1.0);
            setOption ("randPatchMax", 1.0);
            setOption ("randStack", 1.0);
            // Starts from a dense patch with everything stacked. Its case list is kept to check
            // that the re-patch below leaves the placements alone.
            p().randomizePatch (5000 + seed, false);
            const auto placed = caseList();

            setOption ("rpDensity", 0.0);
            setOption ("rpStack", stack);
            setOption ("rpMelodic", 1.0);
            // With true as the second argument, this run re-patches under the rp options, and the
            // case list must stay as placed.
            p().randomizePatch (seed, true);
            EXPECT_EQ (caseList(), placed);

            std::map<std::pair<int, int>, int> into;
            for (const auto& c : p().graph.copyCables())
            {
                const auto& port = p().graph.modules[(size_t) c.dstModule]->inputs[(size_t) c.dstPort];
                // Audio inputs are left out; the limit is checked only on control inputs.
                if (port.kind != velunk::Port::audio)
                    ++into[{ c.dstModule, c.dstPort }];
            }
            for (const auto& [input, n] : into)
                EXPECT_LE (n, limit) << "stack " << stack << ", " << p().keyForIndex (input.first) << " input "
                                     << input.second;
        }
    }
}

TEST_F (RandomPatch, PatchesPlayFiniteAudibleSound)
{
    // Envelopes keep their state across preparation, so a cycling one may start
    // its two seconds deep in its decay: the loudest sample, not the mean,
    // tells a sounding patch from a silent one.
    int seed = 4242;
    // Runs six seeds, 977 apart, with the default case size and six more with rolled sizes.
    for (const bool rollSize : { false, true })
    {
        setOption ("randCaseSize", rollSize);
        for (int run = 0; run < 6; ++run, seed += 977)
        {
            p().randomizePatch (seed, false);
            const float peak = render();
            EXPECT_TRUE (std::isfinite (peak)) << "seed " << seed;
            // The peak must lie above 0.001 and below 4, so silent patches and runaway patches
            // both fail.
            EXPECT_GT (peak, 1.0e-3f) << "seed " << seed << ": " << caseList();
            EXPECT_LT (peak, 4.0f) << "seed " << seed << ": " << caseList();
        }
    }
}

} // namespace
