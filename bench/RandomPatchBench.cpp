#include <processor/PluginProcessor.h>

#include <benchmark/benchmark.h>

namespace
{
// One RANDOM press on the default case of 24 slots: clearing, resetting every
// knob, placing, setting and varying knobs, wiring and storing the patch.
void BM_RandomPatch (benchmark::State& state)
{
    VelunkProcessor processor;
    int seed = 1;
    for (auto _ : state)
    {
        auto name = processor.randomizePatch (seed++, false);
        benchmark::DoNotOptimize (name);
    }
}
BENCHMARK (BM_RandomPatch)->Unit (benchmark::kMillisecond);

} // namespace
