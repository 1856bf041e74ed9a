/*
 * Times building the parameter layout alone, then building the tests' parameter host, which makes
 * the layout and its parameter tree, so the tree's own share is roughly the gap between the two.
 */
#include "frame/ParameterHost.h"

#include <frame/ParameterLayout.h>

#include <benchmark/benchmark.h>

namespace
{
void BM_CreateParameterLayout (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto layout = velunk::createParameterLayout();
        benchmark::DoNotOptimize (layout);
    }
}
BENCHMARK (BM_CreateParameterLayout)->Unit (benchmark::kMillisecond);

// What the processor's constructor pays: the layout plus the parameter tree.
void BM_ParameterTreeFromLayout (benchmark::State& state)
{
    // The host's tree starts a timer, which needs JUCE's message manager, so it is set up once
    // outside the timed loop.
    juce::ScopedJuceInitialiser_GUI juce;
    for (auto _ : state)
    {
        auto host = std::make_unique<velunk::test::ParameterHost>();
        benchmark::DoNotOptimize (host.get());
    }
}
BENCHMARK (BM_ParameterTreeFromLayout)->Unit (benchmark::kMillisecond);
} // namespace
