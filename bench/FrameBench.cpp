/*
 * Times prepare on a module with one audio output whose process writes zeros, at 48 kHz with a
 * block length taken from the benchmark's argument of 512.
 */
#include <frame/ModuleFrame.h>

#include <benchmark/benchmark.h>

namespace
{
struct SilentModule : velunk::Module
{
    SilentModule() : Module ("silent") { addOutput ("out", velunk::Port::audio); }
    void process (int n) override { std::fill_n (outputs[0].buffer.begin(), blockLength (n), 0.0f); }
};

void BM_ModulePrepare (benchmark::State& state)
{
    SilentModule m;
    for (auto _ : state)
        m.prepare (48000.0, (int) state.range (0));
}
BENCHMARK (BM_ModulePrepare)->Arg (512);
} // namespace

BENCHMARK_MAIN();
