#include <frame/PatchGraph.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <numeric>
#include <thread>

using velunk::Cable;
using velunk::PatchGraph;
using velunk::Port;

namespace
{
// A source: each block it writes, on every output, the number of blocks it has
// run plus 1000 times the port index, or a signal of the test's choosing.
struct Counter : velunk::Module
{
    explicit Counter (std::vector<Port::Kind> kinds = { Port::audio }) : Module ("counter")
    {
        for (auto kind : kinds)
            addOutput ("out", kind);
    }

    void process (int numSamples) override
    {
        ++runs;
        const int n = blockLength (numSamples);
        for (size_t p = 0; p < outputs.size(); ++p)
            for (int i = 0; i < n; ++i)
                outputs[p].buffer[(size_t) i] = signal ? signal (runs, i) : (float) runs + 1000.0f * (float) p;
    }

    std::function<float (int block, int sample)> signal;
    int runs = 0;
};

// A sink: keeps a copy of its inputs as they were when it ran, and writes
// their sum plus 10 to its output, so chains and loops show what flowed.
struct Recorder : velunk::Module
{
    explicit Recorder (std::vector<Port::Kind> kinds = { Port::audio, Port::audio }, Port::Kind out = Port::audio)
        : Module ("recorder")
    {
        for (auto kind : kinds)
            addInput ("in", kind);
        addOutput ("out", out);
    }

    void process (int numSamples) override
    {
        ++runs;
        seen.clear();
        for (auto& port : inputs)
            seen.emplace_back (port.buffer.begin(), port.buffer.end());

        const int n = blockLength (numSamples);
        for (int i = 0; i < n; ++i)
        {
            float sum = 10.0f;
            for (auto& port : inputs)
                sum += port.buffer[(size_t) i];
            outputs[0].buffer[(size_t) i] = sum;
        }
    }

    std::vector<std::vector<float>> seen;
    int runs = 0;
};

// Keeps a running count in memory of its own that each preparation renews,
// as the delay lines keep theirs, puts it on its output, and counts its
// restarts.
struct Keeper : velunk::Module
{
    static constexpr size_t floats = 4096;

    Keeper() : Module ("keeper")
    {
        addInput ("in", Port::audio);
        addOutput ("out", Port::audio);
    }

    void prepare (double newSampleRate, int blockSize) override
    {
        Module::prepare (newSampleRate, blockSize);
        memory.renew (floats);
    }
    void stageMemory (double newSampleRate, int blockSize) override
    {
        Module::stageMemory (newSampleRate, blockSize);
        memory.stage (floats);
    }
    void releaseSpentMemory() noexcept override
    {
        Module::releaseSpentMemory();
        memory.releaseSpent();
    }
    void restart() noexcept override { ++restarts; }

    void process (int numSamples) override
    {
        memory.data()[floats - 1] += 1.0f;
        const int n = blockLength (numSamples);
        for (int i = 0; i < n; ++i)
            outputs[0].buffer[(size_t) i] = memory.data()[floats - 1] + inputs[0].buffer[(size_t) i];
    }

    float count() const { return memory.data()[floats - 1]; }

    velunk::RenewedPages memory;
    int restarts = 0;
};

template <typename ModuleType>
ModuleType* add (PatchGraph& graph, std::unique_ptr<ModuleType> module, int blockSize = 8)
{
    auto* raw = module.get();
    raw->prepare (48000.0, blockSize);
    graph.addModule (std::move (module));
    return raw;
}

Counter* addCounter (PatchGraph& g, std::vector<Port::Kind> kinds = { Port::audio }, int blockSize = 8)
{
    return add (g, std::make_unique<Counter> (std::move (kinds)), blockSize);
}

Recorder* addRecorder (PatchGraph& g, std::vector<Port::Kind> kinds = { Port::audio, Port::audio },
                       Port::Kind out = Port::audio, int blockSize = 8)
{
    return add (g, std::make_unique<Recorder> (std::move (kinds), out), blockSize);
}

bool isPermutation (const std::vector<int32_t>& order, size_t n)
{
    std::vector<int32_t> sorted (order);
    std::sort (sorted.begin(), sorted.end());
    std::vector<int32_t> expected (n);
    std::iota (expected.begin(), expected.end(), 0);
    return sorted == expected;
}

// Every invariant that must hold after a commit; read under editLock, which
// every writer of these fields holds.
::testing::AssertionResult invariantsHold (PatchGraph& g)
{
    const juce::ScopedLock edit (g.editLock);
    const auto n = g.modules.size();
    if (! isPermutation (g.order, n))
        return ::testing::AssertionFailure() << "order is not a permutation";
    if (g.alwaysOn.size() != n || g.placed.size() != n || g.active.size() != n)
        return ::testing::AssertionFailure() << "flag vectors do not match the pool";

    std::vector<uint8_t> expected (n, 0);
    for (size_t i = 0; i < g.cables.size(); ++i)
    {
        const auto& c = g.cables[i];
        if (! g.isValidCable (c))
            return ::testing::AssertionFailure() << "invalid cable at " << i;
        if (std::find (g.cables.begin() + (std::ptrdiff_t) i + 1, g.cables.end(), c) != g.cables.end())
            return ::testing::AssertionFailure() << "duplicate cable at " << i;
        expected[(size_t) c.srcModule] = expected[(size_t) c.dstModule] = 1;
    }
    for (size_t i = 0; i < n; ++i)
        if (g.alwaysOn[i] != 0 || g.placed[i] != 0)
            expected[i] = 1;
    if (expected != g.active)
        return ::testing::AssertionFailure() << "active flags disagree with cables and hints";
    return ::testing::AssertionSuccess();
}

std::vector<float> constant (size_t n, float value)
{
    return std::vector<float> (n, value);
}
std::vector<float> samples (const velunk::PortBuffer& b)
{
    return { b.begin(), b.end() };
}
} // namespace

//==============================================================================
TEST (PatchGraphOrder, FollowsTheCablesAndPutsCyclesLast)
{
    struct Row
    {
        const char* name;
        int modules;
        std::vector<Cable> cables;
        std::vector<int32_t> order;
    };
    const Row rows[] = {
        { "no cables", 5, {}, { 0, 1, 2, 3, 4 } },
        { "empty pool", 0, {}, {} },
        { "higher source: taken in the second pass", 8, { { 5, 0, 3, 0 } }, { 0, 1, 2, 4, 5, 6, 7, 3 } },
        { "loop 1<->2 fed by 0", 5, { { 0, 0, 1, 0 }, { 1, 0, 2, 0 }, { 2, 0, 1, 0 } }, { 0, 3, 4, 1, 2 } },
        { "loop feeding a lower index",
          10,
          { { 7, 0, 8, 0 }, { 8, 0, 7, 0 }, { 8, 0, 4, 0 } },
          { 0, 1, 2, 3, 5, 6, 9, 4, 7, 8 } },
        { "self-cable is ignored", 10, { { 9, 0, 9, 0 } }, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
        { "descending chain: one pass each", 4, { { 3, 0, 2, 0 }, { 2, 0, 1, 0 }, { 1, 0, 0, 0 } }, { 3, 2, 1, 0 } },
        { "ascending chain: one pass", 4, { { 0, 0, 1, 0 }, { 1, 0, 2, 0 }, { 2, 0, 3, 0 } }, { 0, 1, 2, 3 } },
        // Each parallel cable counts: 2 waits for both, then 0 can follow.
        { "parallel cables", 4, { { 3, 0, 2, 0 }, { 3, 1, 2, 0 }, { 2, 0, 0, 0 } }, { 1, 3, 2, 0 } },
    };

    for (const auto& row : rows)
    {
        PatchGraph g;
        for (int i = 0; i < row.modules; ++i)
            addCounter (g);
        const auto order = g.computeOrder (row.cables);
        EXPECT_EQ (order, row.order) << row.name;
        EXPECT_TRUE (isPermutation (order, (size_t) row.modules)) << row.name;
    }
}

TEST (PatchGraphOrder, CommittedOrderIsAPermutationAtEveryStep)
{
    PatchGraph g;
    addCounter (g, { Port::audio, Port::audio });
    for (int i = 0; i < 5; ++i)
        addRecorder (g);
    EXPECT_TRUE (invariantsHold (g));

    const Cable cables[] = { { 5, 0, 1, 0 }, { 1, 0, 5, 1 }, { 0, 1, 3, 0 }, { 3, 0, 3, 1 }, { 4, 0, 2, 0 } };
    for (const auto& c : cables)
    {
        ASSERT_TRUE (g.addCable (c));
        EXPECT_TRUE (invariantsHold (g));
        EXPECT_EQ (g.order, g.computeOrder (g.cables));
    }
}

//==============================================================================
TEST (PatchGraphProcess, SumsCablesIntoAnInputAndClearsUnpatchedInputs)
{
    PatchGraph g;
    auto* a = addCounter (g, { Port::audio, Port::audio });
    auto* b = addCounter (g);
    auto* r = addRecorder (g);
    ASSERT_TRUE (g.addCable ({ 0, 0, 2, 0 }));
    ASSERT_TRUE (g.addCable ({ 0, 1, 2, 0 }));
    ASSERT_TRUE (g.addCable ({ 1, 0, 2, 0 }));

    // Stale values left in an unpatched input must not reach the module.
    std::fill (r->inputs[1].buffer.begin(), r->inputs[1].buffer.end(), 7.0f);
    g.process (8);
    ASSERT_EQ (a->runs, 1);
    ASSERT_EQ (b->runs, 1);
    EXPECT_EQ (r->seen[0], constant (8, 1.0f + 1001.0f + 1.0f));
    EXPECT_EQ (r->seen[1], constant (8, 0.0f));

    // A short block sums only its own samples; the rest of the input reads 0.
    g.process (5);
    std::vector<float> expected (8, 0.0f);
    std::fill_n (expected.begin(), 5, 2.0f + 1002.0f + 2.0f);
    EXPECT_EQ (r->seen[0], expected);

    // Unpatching empties the input from the next block on.
    g.removeCable ({ 0, 0, 2, 0 });
    g.removeCable ({ 0, 1, 2, 0 });
    g.removeCable ({ 1, 0, 2, 0 });
    g.setAlwaysOn (2);
    g.process (8);
    EXPECT_EQ (r->seen[0], constant (8, 0.0f));
}

TEST (PatchGraphProcess, CablesAgainstTheOrderDeliverThePreviousBlock)
{
    PatchGraph g;
    addCounter (g);
    auto* r1 = addRecorder (g);
    auto* r2 = addRecorder (g);
    auto* self = addRecorder (g);
    ASSERT_TRUE (g.addCable ({ 0, 0, 1, 0 }));
    ASSERT_TRUE (g.addCable ({ 1, 0, 2, 0 }));
    ASSERT_TRUE (g.addCable ({ 2, 0, 1, 1 }));
    ASSERT_TRUE (g.addCable ({ 3, 0, 3, 0 }));
    EXPECT_EQ (g.order, (std::vector<int32_t> { 0, 3, 1, 2 }));

    g.process (8);
    EXPECT_EQ (r1->seen[1], constant (8, 0.0f));  // nothing from r2 yet
    EXPECT_EQ (r2->seen[0], constant (8, 11.0f)); // r1 of this block: 1 + 0 + 10
    EXPECT_EQ (self->seen[0], constant (8, 0.0f));

    g.process (8);
    EXPECT_EQ (r1->seen[0], constant (8, 2.0f));
    EXPECT_EQ (r1->seen[1], constant (8, 21.0f));   // r2 of the previous block
    EXPECT_EQ (r2->seen[0], constant (8, 33.0f));   // r1 of this block: 2 + 21 + 10
    EXPECT_EQ (self->seen[0], constant (8, 10.0f)); // its own previous output
}

TEST (PatchGraphProcess, RunsOnlyActiveModulesAndSilencesThoseThatStop)
{
    PatchGraph g;
    auto* idle = addCounter (g);
    auto* src = addCounter (g);
    auto* sink = addRecorder (g);
    EXPECT_EQ (g.active, (std::vector<uint8_t> { 0, 0, 0 }));

    g.process (8);
    EXPECT_EQ (idle->runs + src->runs + sink->runs, 0);

    ASSERT_TRUE (g.addCable ({ 1, 0, 2, 0 }));
    g.process (8);
    EXPECT_EQ (idle->runs, 0);
    EXPECT_EQ (src->runs, 1);
    EXPECT_EQ (sink->runs, 1);
    EXPECT_EQ (samples (src->outputs[0].buffer), constant (8, 1.0f));

    // Losing its last cable stops it and clears its outputs at once.
    ASSERT_TRUE (g.removeCable ({ 1, 0, 2, 0 }));
    EXPECT_EQ (samples (src->outputs[0].buffer), constant (8, 0.0f));
    EXPECT_EQ (samples (sink->outputs[0].buffer), constant (8, 0.0f));
    g.process (8);
    EXPECT_EQ (src->runs, 1);
    EXPECT_EQ (sink->runs, 1);

    // Placed and always-on modules run without cables; bad indices are skipped.
    g.setPlacedHints ({ 0, -1, 3, 99 });
    EXPECT_EQ (g.placed, (std::vector<uint8_t> { 1, 0, 0 }));
    g.process (8);
    EXPECT_EQ (idle->runs, 1);
    EXPECT_EQ (samples (idle->outputs[0].buffer), constant (8, 1.0f));

    g.setPlacedHints ({});
    EXPECT_EQ (samples (idle->outputs[0].buffer), constant (8, 0.0f));
    g.setAlwaysOn (-1);
    g.setAlwaysOn (3);
    g.setAlwaysOn (0);
    EXPECT_EQ (g.alwaysOn, (std::vector<uint8_t> { 1, 0, 0 }));
    g.setPlacedHints ({});
    g.process (8);
    EXPECT_EQ (idle->runs, 2);
    EXPECT_TRUE (invariantsHold (g));

    // A zero-sample block still runs every active module.
    g.process (0);
    EXPECT_EQ (idle->runs, 3);
}

// Renewing prepares every module again while the patch stays: each starts
// over, running or not, and the cables go on as before.
TEST (PatchGraphRenew, EveryModuleStartsOverAndTheCablesStay)
{
    PatchGraph g;
    auto* src = addCounter (g);
    auto* running = add (g, std::make_unique<Keeper>());
    auto* idle = add (g, std::make_unique<Keeper>());
    auto* sink = addRecorder (g);
    ASSERT_TRUE (g.addCable ({ 0, 0, 1, 0 }));
    ASSERT_TRUE (g.addCable ({ 1, 0, 3, 0 }));
    g.setPlacedHints ({ 2 });
    for (int b = 0; b < 3; ++b)
        g.process (8);
    g.setPlacedHints ({});
    ASSERT_EQ (running->count(), 3.0f);
    ASSERT_EQ (idle->count(), 3.0f);
    const auto cables = g.copyCables();

    g.renewModules (44100.0, 8, true);

    for (const auto* keeper : { running, idle })
    {
        EXPECT_EQ (keeper->restarts, 1);
        EXPECT_EQ (keeper->sampleRate, 44100.0);
        EXPECT_EQ (keeper->count(), 0.0f) << "its own memory was not renewed";
        EXPECT_EQ (samples (keeper->outputs[0].buffer), constant (8, 0.0f));
    }
    EXPECT_EQ (samples (src->outputs[0].buffer), constant (8, 0.0f));
    EXPECT_EQ (g.copyCables(), cables);
    EXPECT_TRUE (invariantsHold (g));

    // The source's own count runs on (a restart it does not take); the
    // keeper counts from 1 again, and the sink's unpatched input reads 0.
    g.process (8);
    EXPECT_EQ (samples (running->outputs[0].buffer), constant (8, 1.0f + 4.0f));
    EXPECT_EQ (sink->seen[0], constant (8, 5.0f));
    EXPECT_EQ (sink->seen[1], constant (8, 0.0f));
    EXPECT_EQ (idle->count(), 0.0f);

    // Without a restart the modules are prepared alone.
    g.renewModules (44100.0, 8, false);
    EXPECT_EQ (running->restarts, 1);
    EXPECT_EQ (running->count(), 0.0f);
}

// The graph tells each jack whether a cable joins it, so a module can skip
// work nobody hears; an output that gains a cable starts from silence, not
// from a block its module wrote before it stopped writing it.
TEST (PatchGraphProcess, JacksKnowWhetherTheyArePatched)
{
    // A module that writes its output only while someone reads it.
    struct Lazy : velunk::Module
    {
        Lazy() : Module ("lazy") { addOutput ("out", Port::audio); }

        void process (int numSamples) override
        {
            if (outputs[0].patched)
                for (int i = 0; i < blockLength (numSamples); ++i)
                    outputs[0].buffer[(size_t) i] = 3.0f;
        }
    };

    auto alone = std::make_unique<Lazy>();
    EXPECT_TRUE (alone->outputs[0].patched); // outside a graph everything is computed

    PatchGraph g;
    auto* lazy = add (g, std::move (alone));
    auto* r = addRecorder (g);
    auto flags = [&]
    {
        return std::vector<bool> { lazy->outputs[0].patched, r->inputs[0].patched, r->inputs[1].patched,
                                   r->outputs[0].patched };
    };
    EXPECT_EQ (flags(), (std::vector<bool> { false, false, false, false }));

    g.setAlwaysOn (0);
    ASSERT_TRUE (g.addCable ({ 0, 0, 1, 1 }));
    EXPECT_EQ (flags(), (std::vector<bool> { true, false, true, false }));
    g.process (8);
    EXPECT_EQ (r->seen[1], constant (8, 3.0f));

    // Unpatched, the lazy module leaves its last block behind; patched again,
    // its output reads silence until it runs.
    ASSERT_TRUE (g.removeCable ({ 0, 0, 1, 1 }));
    EXPECT_EQ (flags(), (std::vector<bool> { false, false, false, false }));
    g.process (8);
    EXPECT_EQ (samples (lazy->outputs[0].buffer), constant (8, 3.0f));
    ASSERT_TRUE (g.addCable ({ 0, 0, 1, 0 }));
    ASSERT_TRUE (g.addCable ({ 1, 0, 1, 1 }));
    EXPECT_EQ (flags(), (std::vector<bool> { true, true, true, true }));
    EXPECT_EQ (samples (lazy->outputs[0].buffer), constant (8, 0.0f));
    g.process (8);
    EXPECT_EQ (r->seen[0], constant (8, 3.0f));
    EXPECT_EQ (r->seen[1], constant (8, 0.0f)); // its own output, of the block before it ran again
}

//==============================================================================
TEST (PatchGraphCables, KindRuleAndIndexChecks)
{
    PatchGraph g;
    addCounter (g, { Port::cv, Port::audio, Port::pulse });
    addRecorder (g, { Port::cv, Port::audio, Port::pulse });

    const Port::Kind kinds[] = { Port::cv, Port::audio, Port::pulse };
    for (int s = 0; s < 3; ++s)
        for (int d = 0; d < 3; ++d)
        {
            const Cable c { 0, s, 1, d };
            const bool legal = (kinds[s] == Port::audio) == (kinds[d] == Port::audio);
            EXPECT_EQ (g.addCable (c), legal) << s << "->" << d;
            EXPECT_EQ (g.cables.size(), legal ? 1u : 0u);
            g.removeCable (c);
        }

    const Cable bad[] = {
        { 0, 0, 1, 3 }, // destination port one past the end
        { 0, 3, 1, 0 }, // source port one past the end
        { -1, 0, 1, 0 }, { 0, 0, -1, 0 }, { 0, -1, 1, 0 }, { 0, 0, 1, -1 }, { 2, 0, 1, 0 }, { 0, 0, 2, 0 },
    };
    for (const auto& c : bad)
    {
        EXPECT_FALSE (g.addCable (c));
        EXPECT_FALSE (g.replaceCable (c, c));
    }
    EXPECT_TRUE (g.cables.empty());
    EXPECT_TRUE (invariantsHold (g));
}

TEST (PatchGraphCables, DuplicatesAreRefusedAndSelfCablesAllowed)
{
    PatchGraph g;
    addCounter (g);
    addRecorder (g);
    EXPECT_TRUE (g.addCable ({ 0, 0, 1, 0 }));
    EXPECT_FALSE (g.addCable ({ 0, 0, 1, 0 }));
    EXPECT_TRUE (g.addCable ({ 1, 0, 1, 1 }));
    EXPECT_EQ (g.cables, (std::vector<Cable> { { 0, 0, 1, 0 }, { 1, 0, 1, 1 } }));

    // A direct commit cannot smuggle in a duplicate or an invalid cable.
    {
        const juce::ScopedLock edit (g.editLock);
        g.commit ({ { 0, 0, 1, 1 }, { 0, 0, 1, 1 }, { 0, 0, 1, 5 }, { 1, 0, 1, 0 } });
    }
    EXPECT_EQ (g.cables, (std::vector<Cable> { { 0, 0, 1, 1 }, { 1, 0, 1, 0 } }));
    EXPECT_TRUE (invariantsHold (g));
}

TEST (PatchGraphCables, ReplaceAndRemoveKeepListOrder)
{
    PatchGraph g;
    addCounter (g, { Port::audio, Port::audio, Port::audio });
    addRecorder (g, { Port::audio, Port::audio, Port::audio });
    const Cable a { 0, 0, 1, 0 }, b { 0, 1, 1, 0 }, c { 0, 2, 1, 0 }, d { 0, 0, 1, 2 };
    for (const auto& cable : { a, b, c })
        ASSERT_TRUE (g.addCable (cable));

    // A commit always installs a freshly built order, so its storage tells
    // whether one happened.
    auto committed = [&g, before = g.order.data()]() mutable
    {
        const bool changed = g.order.data() != before;
        before = g.order.data();
        return changed;
    };
    committed();

    EXPECT_TRUE (g.replaceCable (b, d));
    EXPECT_EQ (g.cables, (std::vector<Cable> { a, d, c }));
    EXPECT_TRUE (committed());

    EXPECT_TRUE (g.replaceCable (d, d));
    EXPECT_FALSE (committed());
    EXPECT_FALSE (g.replaceCable (a, c)); // already patched
    EXPECT_FALSE (g.replaceCable (b, a)); // b is gone
    EXPECT_FALSE (g.replaceCable (a, { 0, 0, 1, 9 }));
    EXPECT_FALSE (committed());
    EXPECT_EQ (g.cables, (std::vector<Cable> { a, d, c }));

    EXPECT_FALSE (g.removeCable (b));
    EXPECT_TRUE (g.removeCable (a));
    EXPECT_EQ (g.cables, (std::vector<Cable> { d, c }));

    // Three cables into one input: the one nearest the end goes.
    ASSERT_TRUE (g.addCable (a));
    ASSERT_TRUE (g.addCable (b));
    EXPECT_EQ (g.cables, (std::vector<Cable> { d, c, a, b }));
    committed();
    g.removeLastCableInto (1, 0);
    EXPECT_EQ (g.cables, (std::vector<Cable> { d, c, a }));
    g.removeLastCableInto (1, 1); // nothing there: nothing changes, still a commit
    EXPECT_EQ (g.cables, (std::vector<Cable> { d, c, a }));
    EXPECT_TRUE (committed());

    g.removeLastCableFrom (0, 0); // a is the later of d and a
    EXPECT_EQ (g.cables, (std::vector<Cable> { d, c }));
    g.removeLastCableFrom (7, -3);
    EXPECT_EQ (g.cables, (std::vector<Cable> { d, c }));
    EXPECT_TRUE (invariantsHold (g));

    g.removeCable (d);
    g.removeCable (c);
    EXPECT_FALSE (g.replaceCable (a, b)); // empty list
    EXPECT_FALSE (g.removeCable (a));
}

//==============================================================================
namespace
{
// One source with a pulse and a cv output carrying the same signal, each
// patched to a sink: meter slot 0 sees the pulse port, slot 1 the cv port.
struct MeterRig
{
    explicit MeterRig (int blockSize)
    {
        source = addCounter (graph, { Port::pulse, Port::cv }, blockSize);
        addRecorder (graph, { Port::cv, Port::cv }, Port::audio, blockSize);
        graph.addCable ({ 0, 0, 1, 0 });
        graph.addCable ({ 0, 1, 1, 1 });
    }

    PatchGraph graph;
    Counter* source = nullptr;
};
} // namespace

TEST (PatchGraphMeters, ConstantLevelAndZeroSampleBlocks)
{
    MeterRig rig (512);
    auto& g = rig.graph;
    rig.source->signal = [] (int, int) { return 3.0f; };

    g.process (512);
    // The change is measured from the level the cable carried before: 0.
    EXPECT_FLOAT_EQ (g.wiggle[0].load(), 1.5f * 3.0f / (3.0f * 512.0f + 0.000001f));

    g.process (512);
    EXPECT_EQ (g.peak[0].load(), 3.0f);
    EXPECT_EQ (g.wiggle[0].load(), 0.0f);
    for (int k = 0; k < PatchGraph::wavePoints; ++k)
        EXPECT_EQ (g.wave[0][k].load(), 3.0f);

    rig.source->signal = [] (int, int) { return -4.0f; };
    g.process (0);
    EXPECT_EQ (g.peak[0].load(), 3.0f);
    EXPECT_EQ (g.wave[0][5].load(), 3.0f);
    g.process (512);
    EXPECT_EQ (g.peak[0].load(), 4.0f);
    EXPECT_EQ (g.wave[0][5].load(), -4.0f);
}

TEST (PatchGraphMeters, CablesFromOneJackShareABlockButEachTakesItsOwnLastSample)
{
    MeterRig rig (8);
    auto& g = rig.graph;
    g.removeCable ({ 0, 1, 1, 1 }); // slot 0: the pulse cable alone
    rig.source->signal = [] (int, int) { return 10.0f; };
    g.process (8);
    ASSERT_EQ (g.trigCount[0].load(), 1);

    // A second cable from the same jack stands next to the first; its slot
    // last carried 0 V, so for it the still block rises once.
    ASSERT_TRUE (g.addCable ({ 0, 0, 1, 1 }));
    g.process (8);
    EXPECT_EQ (g.trigCount[0].load(), 1);
    EXPECT_EQ (g.trigCount[1].load(), 1);
    EXPECT_EQ (g.wiggle[0].load(), 0.0f);
    EXPECT_FLOAT_EQ (g.wiggle[1].load(), 1.5f * 10.0f / (10.0f * 8.0f + 0.000001f));
    EXPECT_EQ (g.peak[1].load(), 10.0f);
}

TEST (PatchGraphMeters, CountsRisingCrossingsOnPulseSourcesOnly)
{
    struct Row
    {
        const char* name;
        std::function<float (int, int)> signal;
        std::vector<int> countAfterEachBlock;
    };
    const Row rows[] = {
        { "one rise inside a block", [] (int b, int i) { return b > 1 || i >= 3 ? 10.0f : 0.0f; }, { 1, 1, 1 } },
        { "rise on the last sample of a block",
          [] (int b, int i) { return b > 1 || i == 7 ? 10.0f : 0.0f; },
          { 1, 1, 1 } },
        { "rise spanning two blocks, counted in the second",
          [] (int b, int i) { return b == 1 ? (i == 7 ? 3.0f : 0.0f) : 10.0f; },
          { 0, 1, 1 } },
        { "exactly 5 V counts, just below does not",
          [] (int, int i) { return i == 0 ? 0.0f : (i == 1 ? 4.999f : 5.0f); },
          { 1, 2, 3 } },
        { "four pulses a block", [] (int, int i) { return (i % 2) == 1 ? 10.0f : 0.0f; }, { 4, 8, 12 } },
    };

    for (const auto& row : rows)
    {
        MeterRig rig (8);
        rig.source->signal = row.signal;
        for (size_t block = 0; block < row.countAfterEachBlock.size(); ++block)
        {
            rig.graph.process (8);
            EXPECT_EQ (rig.graph.trigCount[0].load(), row.countAfterEachBlock[block]) << row.name << " block " << block;
            EXPECT_EQ (rig.graph.trigCount[1].load(), 0) << row.name << " (cv port)";
        }
    }
}

TEST (PatchGraphMeters, WiggleIsCappedAndWavePointsPickEvenly)
{
    MeterRig rig (512);
    auto& g = rig.graph;

    rig.source->signal = [] (int, int i) { return (i % 2) == 0 ? 5.0f : -5.0f; };
    g.process (512);
    EXPECT_EQ (g.wiggle[0].load(), 1.0f);
    EXPECT_EQ (g.peak[0].load(), 5.0f);

    // The sample index as the signal shows which sample each point picked.
    rig.source->signal = [] (int, int i) { return (float) i; };
    for (int m : { 512, 100, 37, 3, 1 })
    {
        g.process (m);
        for (int k = 0; k < PatchGraph::wavePoints; ++k)
            ASSERT_EQ (g.wave[0][k].load(), (float) (k * m / 64)) << "block of " << m << ", point " << k;
    }
}

TEST (PatchGraphMeters, MatchASampleBySampleMeasureAcrossBlocks)
{
    MeterRig rig (512);
    auto& g = rig.graph;
    juce::Random rng (77);
    std::vector<std::vector<float>> blocks;
    rig.source->signal = [&blocks] (int b, int i) { return blocks[(size_t) b - 1][(size_t) i]; };

    double previous = 0.0;
    int expectedCount = 0;
    for (int m : { 512, 100, 9, 8, 1, 333, 17 })
    {
        std::vector<float> x ((size_t) m);
        for (int i = 0; i < m; ++i)
            x[(size_t) i] = (float) (6.0 * std::sin (0.17 * (double) (blocks.size() * 1000 + (size_t) i)))
                          + 0.1f * rng.nextFloat();
        blocks.push_back (x);

        double peak = 0.0, changes = 0.0, levels = 0.0;
        for (float sample : x)
        {
            changes += std::abs (sample - previous);
            levels += std::abs (sample);
            peak = std::max (peak, (double) std::abs (sample));
            expectedCount += (previous < 5.0 && sample >= 5.0f) ? 1 : 0;
            previous = sample;
        }

        g.process (m);
        EXPECT_EQ (g.peak[0].load(), (float) peak) << m;
        EXPECT_NEAR (g.wiggle[0].load(), std::min (1.0, 1.5 * changes / (levels + 0.000001)), 1.0e-5) << m;
        EXPECT_EQ (g.trigCount[0].load(), expectedCount) << m;
        EXPECT_EQ (g.trigCount[1].load(), 0) << m;
    }
    EXPECT_GT (expectedCount, 10);
}

TEST (PatchGraphMeters, SlotsFollowListPositionsUpToTheLimit)
{
    PatchGraph g;
    std::vector<Counter*> sources;
    for (int i = 0; i < 8; ++i)
        sources.push_back (addCounter (g));
    addRecorder (g, std::vector<Port::Kind> (25, Port::audio));
    for (int i = 0; i < 8; ++i)
        for (int port = 0; port < 25; ++port)
            ASSERT_TRUE (g.addCable ({ i, 0, 8, port }));
    ASSERT_EQ (g.cables.size(), 200u);

    for (int i = 0; i < 8; ++i)
        sources[(size_t) i]->signal = [i] (int, int) { return (float) (i + 1); };
    g.process (8);
    EXPECT_EQ (g.peak[0].load(), 1.0f);
    EXPECT_EQ (g.peak[191].load(), 8.0f);

    // Slot 0 now belongs to the cable that moved into position 0.
    for (int port = 0; port < 25; ++port)
        g.removeCable ({ 0, 0, 8, port });
    g.process (8);
    EXPECT_EQ (g.peak[0].load(), 2.0f);
}

//==============================================================================
// Blocks of 64 samples on a thread of their own, paced like a device's
// callback, so that on a single core it does not starve the thread that edits.
class BlockThread
{
public:
    explicit BlockThread (PatchGraph& g)
        : thread (
            [this, &g]
            {
                while (! stopping.load())
                {
                    g.process (64);
                    blocks.fetch_add (1);
                    std::this_thread::sleep_for (std::chrono::microseconds (20));
                }
            })
    {
    }

    ~BlockThread() { stop(); }

    int count() const { return blocks.load(); }

    // Waits until a block after the first `seen` has finished. The clock only
    // bounds a hang: a stuck audio thread fails the test instead of stalling
    // the run.
    bool waitForBlockAfter (int seen) const
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes (2);
        while (blocks.load() <= seen)
        {
            if (std::chrono::steady_clock::now() > giveUp)
                return false;
            // A short sleep rather than a yield: on a single core a yield may
            // hand the time straight back to this thread.
            std::this_thread::sleep_for (std::chrono::microseconds (50));
        }
        return true;
    }

    void stop()
    {
        stopping.store (true);
        if (thread.joinable())
            thread.join();
    }

private:
    std::atomic<bool> stopping { false };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};

// Edits on this thread while another runs blocks; TSan runs this suite too.
// The work is counted, not timed: a fixed number of edits, and every so many
// of them the edit thread waits until the audio thread has finished another
// block, so the two interleave however slow or busy the machine is.
TEST (PatchGraphConcurrency, EditsWhileBlocksRun)
{
    PatchGraph g;
    constexpr int sources = 6, sinks = 6;
    for (int i = 0; i < sources; ++i)
        addCounter (g, { Port::audio, Port::cv, Port::pulse }, 64);
    for (int i = 0; i < sinks; ++i)
        addRecorder (g, { Port::audio, Port::cv, Port::pulse }, i % 2 == 0 ? Port::audio : Port::pulse, 64);
    g.setAlwaysOn (sources + sinks - 1);

    BlockThread audio (g);
    ASSERT_TRUE (audio.waitForBlockAfter (0));

    constexpr int edits = 3000, editsPerBlock = 10;
    juce::Random rng (1234);
    for (int edit = 0; edit < edits; ++edit)
    {
        if (edit % editsPerBlock == 0 && ! audio.waitForBlockAfter (audio.count()))
        {
            audio.stop();
            FAIL() << "the audio thread made no progress by edit " << edit;
        }

        const int total = sources + sinks;
        const Cable c { rng.nextInt (total), rng.nextInt (3), sources + rng.nextInt (sinks), rng.nextInt (3) };
        switch (rng.nextInt (6))
        {
            case 0:
            case 1:
                g.addCable (c);
                break;
            case 2:
                g.removeCable (g.copyCables().empty() ? c : g.copyCables()[0]);
                break;
            case 3:
                g.removeLastCableInto (c.dstModule, c.dstPort);
                break;
            case 4:
            {
                std::vector<Cable> current;
                {
                    const juce::SpinLock::ScopedLockType live (g.liveLock);
                    current = g.cables;
                }
                if (! current.empty())
                    g.replaceCable (current.back(), c);
                break;
            }
            default:
                g.setPlacedHints ({ rng.nextInt (total) });
                break;
        }
        ASSERT_TRUE (invariantsHold (g)) << "after edit " << edit;
        juce::ignoreUnused (g.peak[0].load(), g.wave[3][7].load(), g.wiggle[1].load(), g.trigCount[2].load());
    }

    // The last edits are heard too.
    const int blocksDuringEdits = audio.count();
    const bool audioCarriedOn = audio.waitForBlockAfter (blocksDuringEdits);
    audio.stop();
    EXPECT_TRUE (audioCarriedOn);
    EXPECT_GE (blocksDuringEdits, edits / editsPerBlock);
    EXPECT_TRUE (invariantsHold (g));
}

// Renewing the modules on this thread while another runs blocks; TSan runs
// this suite too. Counted like the edits above: the renewals interleave with
// blocks however busy the machine is.
TEST (PatchGraphConcurrency, RenewalsWhileBlocksRun)
{
    PatchGraph g;
    constexpr int keepers = 6;
    std::vector<Keeper*> all;
    for (int i = 0; i < keepers; ++i)
        all.push_back (add (g, std::make_unique<Keeper>(), 64));
    for (int i = 0; i + 1 < keepers; ++i)
        ASSERT_TRUE (g.addCable ({ i, 0, i + 1, 0 }));
    g.setPlacedHints ({ keepers - 1 });

    BlockThread audio (g);

    constexpr int renewals = 200;
    juce::Random rng (99);
    bool carriedOn = true;
    for (int r = 0; r < renewals && carriedOn; ++r)
    {
        carriedOn = audio.waitForBlockAfter (audio.count());
        // The running set changes between renewals: a cable out and back in.
        const int k = rng.nextInt (keepers - 1);
        g.removeCable ({ k, 0, k + 1, 0 });
        g.renewModules (48000.0, 64, true);
        g.addCable ({ k, 0, k + 1, 0 });
        g.renewModules (48000.0, 64, r % 2 == 0);
    }

    const bool lastHeard = carriedOn && audio.waitForBlockAfter (audio.count());
    audio.stop();
    EXPECT_TRUE (lastHeard) << "the audio thread made no progress";
    EXPECT_TRUE (invariantsHold (g));
    for (const auto* keeper : all)
        EXPECT_EQ (keeper->restarts, renewals + renewals / 2);
}
