#include <processor/PluginProcessor.h>

#include <benchmark/benchmark.h>

namespace
{
// One RANDOM press on the default case of 24 slots, as the editor makes it:
// the generator inside a recorded change, so the two history snapshots of the
// whole state are part of the cost.
void BM_RandomPatchPress (benchmark::State& state)
{
    VelunkProcessor processor;
    int seed = 1;
    for (auto _ : state)
        processor.performPatchChange ([&] { processor.randomizePatch (seed++, false); });
}
BENCHMARK (BM_RandomPatchPress)->Unit (benchmark::kMillisecond);

// The generator alone: clearing, resetting every knob, placing, setting and
// varying knobs, wiring and storing the patch.
void BM_RandomPatchGenerator (benchmark::State& state)
{
    VelunkProcessor processor;
    int seed = 1;
    for (auto _ : state)
    {
        auto name = processor.randomizePatch (seed++, false);
        benchmark::DoNotOptimize (name);
    }
}
BENCHMARK (BM_RandomPatchGenerator)->Unit (benchmark::kMillisecond);

} // namespace
