// REPATCH as the user meets it: the generator in re-patch mode on factory
// patches, random patches and hand-made cases, checked for what must hold
// whatever the dice say, and rendered to prove the result plays.

#include "generation/Repatch.h"
#include "presets/Presets.h"
#include "frame/CaseLayout.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

namespace
{

using Placements = std::vector<std::pair<juce::String, int>>;

// The sample rate and block size that render prepares the processor with; render turns a duration
// into a whole number of these blocks.
constexpr double rate = 44100.0;
constexpr int blockSize = 512;

// Captures the processor's full state, so each starting case can be reloaded before every run; the
// suite shares one processor, and only this reload keeps one run from inheriting the last run's
// patch.
juce::MemoryBlock saveState (VelunkProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void loadState (VelunkProcessor& p, const juce::MemoryBlock& block)
{
    // Restores a block written by saveState; the size is narrowed to int because
    // setStateInformation takes an int.
    p.setStateInformation (block.getData(), (int) block.getSize());
}

void setCase (VelunkProcessor& p, int size, const juce::String& modules)
{
    // Writes the case straight into the state tree: the CABINET child is created if absent, and it
    // gets a slot count and a comma-separated list of module keys, with no undo manager. The tests
    // then read getPlacements and expect it to follow this list.
    auto cabinet = p.parameters.state.getOrCreateChildWithName ("CABINET", nullptr);
    cabinet.setProperty ("size", size, nullptr);
    cabinet.setProperty ("modules", modules, nullptr);
}

// The first factory patch of each layout, so every fixed arrangement is covered.
std::vector<int> onePatchPerLayout()
{
    // insert(...).second is true only the first time a layout is met, so picks keeps the first
    // index of each layout in table order; for layouts A, A, B it holds {0, 2}.
    std::vector<int> picks;
    std::set<int> seen;
    const auto& table = presets::factory();
    for (int i = 0; i < (int) table.size(); ++i)
        if (seen.insert ((int) table[(size_t) i].layout).second)
            picks.push_back (i);
    return picks;
}

// Snapshots every float parameter by ID, skipping every other parameter type; a map lets two
// snapshots be compared whole with == or entry by entry with at().
std::map<juce::String, float> floatKnobs (VelunkProcessor& p)
{
    std::map<juce::String, float> values;
    for (auto* param : p.getParameters())
        if (auto* f = dynamic_cast<juce::AudioParameterFloat*> (param))
            values[f->getParameterID()] = f->get();
    return values;
}

// The re-patch options the tests write into the state tree; the defaults are what a run sees when
// a test changes nothing, as with Options {} in the factory render test.
struct Options
{
    double density = 0.6;
    double stack = 0.45;
    bool allModules = false;
    bool allOsc = false;
    bool midi = true, reverb = true, delay = true;
    bool reorder = false, flowOrder = false;
};

void applyOptions (VelunkProcessor& p, const Options& o)
{
    // Each field becomes an rp-prefixed property on the root state tree, where the re-patch run is
    // expected to read it; the doubles are stored as doubles.
    auto& s = p.parameters.state;
    s.setProperty ("rpDensity", o.density, nullptr);
    s.setProperty ("rpStack", o.stack, nullptr);
    s.setProperty ("rpAllModules", o.allModules, nullptr);
    s.setProperty ("rpAllOsc", o.allOsc, nullptr);
    s.setProperty ("rpMidi", o.midi, nullptr);
    s.setProperty ("rpReverb", o.reverb, nullptr);
    s.setProperty ("rpDelay", o.delay, nullptr);
    s.setProperty ("rpReorder", o.reorder, nullptr);
    s.setProperty ("rpFlowOrder", o.flowOrder, nullptr);
}

// Everything a re-patch must hold, whatever it drew.
void expectSoundPatch (VelunkProcessor& p, const Placements& before, const Options& o, const std::string& where)
{
    // Tags every failure below with the case name and seed, so one message locates the failing
    // combination.
    SCOPED_TRACE (where);

    const auto after = p.getPlacements();
    // Without reordering, the placements must match exactly: the same keys in the same slots and
    // the same order.
    if (! o.reorder)
    {
        EXPECT_EQ (after, before);
    }

    const auto cables = p.graph.copyCables();
    // The cable count must stay within Routing::maxCables and must equal the count the run reports
    // in rpLastCableCount.
    EXPECT_LE ((int) cables.size(), repatch::Routing::maxCables);
    EXPECT_EQ ((int) p.parameters.state.getProperty ("rpLastCableCount"), (int) cables.size());
    // The reported density is compared with the requested one after a pass through float, so 0.35
    // must come back as the float nearest 0.35 rather than as the double.
    EXPECT_DOUBLE_EQ ((double) p.parameters.state.getProperty ("rpLastDensity"), (double) (float) o.density);

    std::set<juce::String> placed;
    for (const auto& [key, slot] : after)
        placed.insert (key);

    // The stacking limit per non-audio input depends on the stack option: above 0.7 allows 3
    // cables, above 0.0 allows 2, otherwise 1. So 0.45 gives 2, while 0.8 and 1.0 give 3.
    const int limit = o.stack > 0.7 ? 3 : (o.stack > 0.0 ? 2 : 1);
    // Counts the cables arriving at each (module index, input port) pair, for the stacking check
    // at the end.
    std::map<std::pair<int, int>, int> into;

    for (size_t i = 0; i < cables.size(); ++i)
    {
        const auto& c = cables[i];
        // ASSERT rather than EXPECT: an invalid cable ends this check, because the indexing below
        // trusts its module and port numbers.
        ASSERT_TRUE (p.graph.isValidCable (c));
        EXPECT_NE (c.srcModule, c.dstModule);
        // Searches only the cables after i, so each pair of cables is compared once and a
        // duplicate is reported once.
        EXPECT_EQ (std::find (cables.begin() + (long) i + 1, cables.end(), c), cables.end()) << "duplicate cable";

        // Checks both ends of the cable. Each must be placed in the case or be "out", must not be
        // a prg module, and must not be a MIDI, keyboard, reverb or delay module while that option
        // is off.
        for (const int m : { c.srcModule, c.dstModule })
        {
            const auto key = p.keyForIndex (m);
            EXPECT_TRUE (key == "out" || placed.count (key) > 0) << key << " is not in the case";
            EXPECT_FALSE (key.startsWith ("prg"));
            EXPECT_FALSE (! o.midi && (key == "midi" || key.startsWith ("kbd"))) << key;
            EXPECT_FALSE (! o.reverb && key.startsWith ("rev")) << key;
            EXPECT_FALSE (! o.delay && key.startsWith ("dly")) << key;
        }

        // Looks up the port records by the cable's own numbers, which is sound only because
        // isValidCable passed above.
        const auto& input = p.graph.modules[(size_t) c.dstModule]->inputs[(size_t) c.dstPort];
        const auto& output = p.graph.modules[(size_t) c.srcModule]->outputs[(size_t) c.srcPort];
        EXPECT_TRUE (velunk::portKindsCompatible (output.kind, input.kind));
        // Only non-audio inputs count toward the limit; an audio input may take any number of
        // cables.
        if (input.kind != velunk::Port::audio)
            ++into[{ c.dstModule, c.dstPort }];
    }

    for (const auto& [input, n] : into)
        EXPECT_LE (n, limit) << p.keyForIndex (input.first) << " input " << input.second;
}

//==============================================================================
class RepatchTest : public ::testing::Test
{
protected:
    // One processor serves every test in the suite: it is built before the first test and released
    // after the last, so each test must load a state or apply a preset before relying on it.
    static void SetUpTestSuite() { shared = std::make_unique<VelunkProcessor>(); }
    static void TearDownTestSuite() { shared.reset(); }

    static VelunkProcessor& proc() { return *shared; }

    // The cases the property suite re-patches: one factory patch of every
    // layout, the default case, random patches and a crowded case. Built once.
    static const std::vector<std::pair<std::string, juce::MemoryBlock>>& startingCases()
    {
        // Built on the first call and reused by every later test. It uses the shared processor, so
        // it is called only from tests, after SetUpTestSuite.
        static const auto cases = buildCases();
        return cases;
    }

    static std::vector<std::pair<std::string, juce::MemoryBlock>> buildCases()
    {
        std::vector<std::pair<std::string, juce::MemoryBlock>> cases;
        auto& p = proc();

        // Each case saves the processor's state right after the preset is applied, so the label
        // "factory i" reproduces that exact starting point.
        for (const int i : onePatchPerLayout())
        {
            p.applyPreset (i);
            cases.push_back ({ "factory " + std::to_string (i), saveState (p) });
        }

        p.applyPreset (0);
        // Preset 0 supplies knobs and cables, then the cabinet is overwritten with the default
        // module list in 24 slots.
        setCase (p, 24, velunk::caseLayout::defaultModules());
        cases.push_back ({ "default case", saveState (p) });

        for (const int seed : { 11, 222, 3333, 44444 })
        {
            // These patches come from randomizePatch with false, unlike the property runs, which
            // all pass true.
            p.randomizePatch (seed, false);
            cases.push_back ({ "random " + std::to_string (seed), saveState (p) });
        }

        p.applyPreset (0);
        // Twenty-one modules in 24 slots leave three free, which tests re-patching and re-packing
        // with little room.
        setCase (
            p, 24,
            "midi,kbd,seq,rotA,penA,penB,souA,osc1,osc2,osc3,twsA,envA,envB,lpgA,lpgB,fltA,mmA,dlyA,revA,mixA,out");
        cases.push_back ({ "crowded", saveState (p) });
        return cases;
    }

    // Owned by the suite: it is created in SetUpTestSuite and reset in TearDownTestSuite.
    static inline std::unique_ptr<VelunkProcessor> shared;
};

TEST_F (RepatchTest, HoldsItsRulesOverSeedsDensitiesAndCases)
{
    // Both arrays are indexed from the seed below, so 12 seeds cover every density and every stack
    // value.
    const double densities[] = { 0.0, 0.35, 0.7, 1.0 };
    const double stacks[] = { 0.0, 0.45, 0.8, 1.0 };

    for (const auto& [name, state] : startingCases())
    {
        // Each seed fixes one option mix. Seed 3, for instance, gives density 1.0, stack 0.0
        // (index (3/4)%4 = 0), all modules on (3%3==0), reorder and flow order on (3%4==3,
        // 3%8==3), and MIDI, reverb and delay all on.
        for (int seed = 1; seed <= 12; ++seed)
        {
            auto& p = proc();
            // The previous run changed the shared processor, so every run reloads its case first.
            loadState (p, state);

            Options o;
            o.density = densities[seed % 4];
            o.stack = stacks[(seed / 4) % 4];
            o.allModules = seed % 3 == 0;
            o.allOsc = seed % 5 == 0;
            o.midi = seed % 7 != 0;
            o.reverb = seed % 4 != 1;
            o.delay = seed % 6 != 2;
            o.reorder = seed % 4 == 3;
            o.flowOrder = seed % 8 == 3;
            applyOptions (p, o);

            // Captured after the options are applied and before the re-patch, so expectSoundPatch
            // compares against the case as the run found it.
            const auto before = p.getPlacements();
            // The generator seed is scaled from the loop seed (seed 2 runs with 15838), which
            // keeps these draws apart from the small seeds the other tests use.
            p.randomizePatch (seed * 7919, true);
            expectSoundPatch (p, before, o, name + ", seed " + std::to_string (seed));

            if (o.reorder)
            {
                // Re-packed, never changed: the same modules, each in a slot of its own.
                auto keysBefore = velunk::caseLayout::keysOf (before);
                auto keysAfter = velunk::caseLayout::keysOf (p.getPlacements());
                // Sorting both lists makes the comparison ignore order and slots, so only the set
                // of keys, duplicates included, must match.
                keysBefore.sort (false);
                keysAfter.sort (false);
                EXPECT_EQ (keysBefore, keysAfter) << name;
            }
        }
    }
}

TEST_F (RepatchTest, EveryModuleJoinsWhenAllModulesAreWanted)
{
    for (const auto& [name, state] : startingCases())
    {
        for (int seed = 1; seed <= 4; ++seed)
        {
            auto& p = proc();
            loadState (p, state);
            Options o;
            o.density = 1.0;
            o.allModules = true;
            applyOptions (p, o);
            p.randomizePatch (seed, true);

            const auto cables = p.graph.copyCables();
            for (const auto& key : p.getPlacedModules())
            {
                const int m = p.indexForKey (key);
                if (key.startsWith ("prg") || m < 0)
                    continue;
                const bool joined = std::any_of (cables.begin(), cables.end(),
                                                 [m] (const velunk::Cable& c)
                                                 { return c.srcModule == m || c.dstModule == m; });
                EXPECT_TRUE (joined) << name << ", seed " << seed << ": " << key << " left idle";
            }
        }
    }
}

TEST_F (RepatchTest, LockedKnobsKeepTheirValues)
{
    for (const auto& [name, state] : startingCases())
    {
        auto& p = proc();
        loadState (p, state);

        // Lock every float knob of the placed modules, and the master level.
        juce::StringArray held { "out.master" };
        const auto placed = p.getPlacedModules();
        for (auto* param : p.getParameters())
            if (auto* f = dynamic_cast<juce::AudioParameterFloat*> (param))
                if (placed.contains (p.ownerKeyForParam (f->getParameterID())))
                    held.add (f->getParameterID());

        Options o;
        o.density = 1.0;
        o.stack = 1.0;
        o.allModules = true;
        applyOptions (p, o);
        // rpUseAnimLocks on, together with knobHeld, asks the re-patch to leave the listed knobs
        // alone.
        p.parameters.state.setProperty ("rpUseAnimLocks", true, nullptr);
        p.parameters.state.setProperty ("knobHeld", held.joinIntoString (","), nullptr);

        const auto before = floatKnobs (p);
        p.randomizePatch (99, true);
        const auto after = floatKnobs (p);

        int kept = 0;
        for (const auto& id : held)
        {
            // Compared exactly, not within a tolerance: a held knob must not move at all.
            EXPECT_EQ (after.at (id), before.at (id)) << name << ": " << id;
            ++kept;
        }
        // Guards against a held list too short to prove anything; the count includes out.master.
        EXPECT_GT (kept, 20) << name;

        // Without the option the same run moves knobs.
        loadState (p, state);
        applyOptions (p, o);
        p.parameters.state.setProperty ("rpUseAnimLocks", false, nullptr);
        p.parameters.state.setProperty ("knobHeld", held.joinIntoString (","), nullptr);
        p.randomizePatch (99, true);
        EXPECT_NE (floatKnobs (p), before) << name;
    }
}

TEST_F (RepatchTest, SameSeedAndStateGiveTheSamePatch)
{
    // A second, fresh processor whose past differs from the shared one; equal output from both
    // shows the draw depends only on seed, state and options.
    VelunkProcessor other;

    for (const auto& [name, state] : startingCases())
    {
        for (const int seed : { 5, 6 })
        {
            loadState (proc(), state);
            loadState (other, state);
            Options o;
            o.density = 0.8;
            // Seed 5 runs without reordering and seed 6 with it, so both paths are checked for
            // repeatability.
            o.reorder = seed == 6;
            applyOptions (proc(), o);
            applyOptions (other, o);

            proc().randomizePatch (seed, true);
            other.randomizePatch (seed, true);

            EXPECT_EQ (proc().graph.copyCables(), other.graph.copyCables()) << name;
            // A state loaded into processors with different pasts may differ in
            // the last bit of a knob; a diverging draw moves knobs much further.
            const auto a = floatKnobs (proc()), b = floatKnobs (other);
            for (const auto& [id, v] : a)
                EXPECT_NEAR (v, b.at (id), 1.0e-5f * std::max (1.0f, std::abs (v))) << name << ": " << id;
            EXPECT_EQ (proc().getPlacements(), other.getPlacements()) << name;
        }
    }
}

TEST_F (RepatchTest, FlowOrderRepacksTheCaseOnlyWhenReorderingIsOn)
{
    auto& p = proc();
    p.applyPreset (0);
    setCase (p, 24, "out,revA,lpgB,osc2,seq,envA,osc1,midi,fltA,lpgA");
    const auto before = p.getPlacements();

    Options o;
    o.flowOrder = true;
    applyOptions (p, o);
    p.randomizePatch (3, true);
    // Flow order alone, without reordering, must leave the placements untouched.
    EXPECT_EQ (p.getPlacements(), before);

    o.reorder = true;
    applyOptions (p, o);
    p.randomizePatch (3, true);
    const auto after = p.getPlacements();

    // Sources first, The Bridge last; modules of one kind keep their order.
    juce::StringArray order;
    for (const auto& [key, slot] : after)
        order.add (key);
    // The tenth key of the case, in the order the run is expected to repack it to.
    EXPECT_EQ (order,
               juce::StringArray ({ "midi", "seq", "osc2", "osc1", "fltA", "envA", "lpgB", "lpgA", "revA", "out" }));
    // Packing starts at slot 0, whatever slot the first module held before.
    EXPECT_EQ (after.front().second, 0);

    // Packed in flow order the Vector Field would find no two free slots in
    // one row, so the case stays exactly as it was.
    setCase (p, 7, "kbd,spcA,rtrA,osc1");
    const auto tight = p.getPlacements();
    p.randomizePatch (4, true);
    EXPECT_EQ (p.getPlacements(), tight);
}

TEST_F (RepatchTest, HostileOptionsAndAHugeCaseStayWithinBounds)
{
    auto& p = proc();
    p.applyPreset (0);

    // Every module of the pool in one case far larger than any the editor offers.
    juce::StringArray everything;
    // Collects the key of every module index from 0 to numModules - 1, so the case holds the whole
    // pool.
    for (int i = 0; i < VelunkProcessor::numModules; ++i)
        everything.add (p.keyForIndex (i));
    setCase (p, 1024, everything.joinIntoString (","));

    auto& s = p.parameters.state;
    // A NaN density, an absurd stack, a negative infinite value and a string where a number is
    // read: the run must still produce a bounded patch.
    s.setProperty ("rpDensity", std::numeric_limits<double>::quiet_NaN(), nullptr);
    s.setProperty ("rpStack", 1.0e30, nullptr);
    s.setProperty ("rpMelodic", -std::numeric_limits<double>::infinity(), nullptr);
    s.setProperty ("rpKnobVar", "lots", nullptr);
    s.setProperty ("rpAllModules", true, nullptr);

    p.randomizePatch (1234, true);

    const auto cables = p.graph.copyCables();
    EXPECT_LE ((int) cables.size(), repatch::Routing::maxCables);
    // With every module placed and all modules wanted, the patch is expected to use more than 100
    // cables, yet still stay under the cap.
    EXPECT_GT ((int) cables.size(), 100);
    // A non-finite density reads as its default.
    EXPECT_DOUBLE_EQ ((double) s.getProperty ("rpLastDensity"), (double) 0.6f);
}

//==============================================================================
struct Render
{
    float peak = 0.0f;
    bool finite = true;
};

Render render (VelunkProcessor& p, double seconds, bool withNote)
{
    // Every call prepares and, at the end, releases the processor, so each render starts from a
    // fresh prepareToPlay.
    p.prepareToPlay (rate, blockSize);
    juce::MidiBuffer midi;
    if (withNote)
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

    juce::AudioBuffer<float> buffer (2, blockSize);
    Render r;
    // Rounds up to whole blocks: 1.5 s is 66150 samples, 129.2 blocks, so 130 blocks are rendered;
    // 3.2 s gives 276.
    const int blocks = (int) std::ceil (seconds * rate / blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        p.processBlock (buffer, midi);
        // Cleared after the first block, so the note-on is delivered exactly once.
        midi.clear();
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const float v = buffer.getSample (ch, i);
                r.finite = r.finite && std::isfinite (v);
                r.peak = std::max (r.peak, std::abs (v));
            }
    }
    p.releaseResources();
    return r;
}

TEST_F (RepatchTest, EveryFactoryPatchStillPlaysAfterRepatching)
{
    auto& p = proc();
    const int count = (int) presets::factory().size();

    for (int i = 0; i < count; ++i)
    {
        p.applyPreset (i);
        applyOptions (p, Options {});
        p.randomizePatch (1000 + i, true);

        const auto r = render (p, 1.5, true);
        EXPECT_TRUE (r.finite) << presets::factory()[(size_t) i].name;
        EXPECT_GT (r.peak, 0.003f) << presets::factory()[(size_t) i].name;
    }
}

TEST_F (RepatchTest, FirstVoiceSoundsWithoutAnyTrigger)
{
    // One voice, a gate and an envelope, a sequencer that is not running and
    // no key held: only the first voice's own cycling envelope can open the gate.
    auto& p = proc();
    for (int seed = 1; seed <= 6; ++seed)
    {
        p.applyPreset (0);
        setCase (p, 24, "seq,osc1,envA,lpgA,out");
        // A normalised value of 0 switches off both sequencers' run parameters, so no clock can
        // trigger the gate.
        p.parameters.getParameter ("seqA.run")->setValueNotifyingHost (0.0f);
        p.parameters.getParameter ("seqB.run")->setValueNotifyingHost (0.0f);
        Options o;
        // Density 0 asks for the sparsest patch, leaving the first voice's own envelope as the
        // only source of sound.
        o.density = 0.0;
        applyOptions (p, o);
        p.randomizePatch (seed, true);

        const auto r = render (p, 3.2, false);
        EXPECT_TRUE (r.finite);
        EXPECT_GT (r.peak, 0.003f) << "seed " << seed;
    }
}

} // namespace
