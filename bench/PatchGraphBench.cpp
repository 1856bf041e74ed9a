/*
 * Times one block of the patch graph's own work, using modules whose process does nothing. The
 * pool has 386 of them, 41 are placed, and it is run at 8, 64 and 192 cables. Before any timing,
 * each module's audio output is filled with a sine and its pulse output with a 10 V square wave of
 * 64 samples, so the cables carry changing values.
 */
#include <frame/PatchGraph.h>

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// A module that does nothing, so a block measures only the graph's own work:
// clearing inputs, summing cables and metering them.
struct IdleModule : velunk::Module
{
    IdleModule() : Module ("idle")
    {
        for (int i = 0; i < 4; ++i)
            addInput ("in", velunk::Port::audio);
        for (int i = 0; i < 4; ++i)
            addInput ("cv", velunk::Port::cv);
        addOutput ("out", velunk::Port::audio);
        addOutput ("gate", velunk::Port::pulse);
    }
    void process (int) override {}
};

constexpr int poolSize = 386;
constexpr int activeModules = 41;
constexpr int blockSize = 512;

// The processor's pool size with 41 modules placed, and `cableCount` cables among them.
void BM_PatchGraphBlock (benchmark::State& state)
{
    const auto cableCount = (size_t) state.range (0);
    velunk::PatchGraph graph;
    for (int i = 0; i < poolSize; ++i)
    {
        auto module = std::make_unique<IdleModule>();
        module->prepare (48000.0, blockSize);
        for (int s = 0; s < blockSize; ++s)
        {
            module->outputs[0].buffer[(size_t) s] = 5.0f * std::sin (0.01f * (float) (s * (i + 1)));
            module->outputs[1].buffer[(size_t) s] = (s / 32) % 2 == 0 ? 10.0f : 0.0f;
        }
        graph.addModule (std::move (module));
    }

    std::vector<int> placed;
    for (int i = 0; i < activeModules; ++i)
        placed.push_back (i * (poolSize / activeModules));
    graph.setPlacedHints (placed);

    // The loop stops on the graph's own cable count rather than on k.
    for (int k = 0; graph.cables.size() < cableCount; ++k)
    {
        const int srcPort = k % 2;
        // Even k runs the audio output to one of audio inputs 0–3, and odd k runs the pulse output
        // to one of cv inputs 4–7. For example, k = 3 gives source port 1 on placed[3] and
        // destination port 4 + 1 = 5 on placed[(21 + 3) % 41] = placed[24].
        const int dstPort = (srcPort == 0 ? 0 : 4) + (k / 2) % 4;
        graph.addCable (
            { placed[(size_t) (k % activeModules)], srcPort, placed[(size_t) ((k * 7 + 3) % activeModules)], dstPort });
    }

    for (auto _ : state)
    {
        graph.process (blockSize);
        benchmark::ClobberMemory();
    }
    // The label shows the cable count the graph actually holds.
    state.SetLabel (std::to_string (graph.cables.size()) + " cables");
}
BENCHMARK (BM_PatchGraphBlock)->Arg (8)->Arg (64)->Arg (192)->Unit (benchmark::kMicrosecond);
} // namespace
