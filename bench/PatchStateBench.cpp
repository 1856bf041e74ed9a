/*
 * Times the processor's state and patch history: taking the state into a block, loading that block
 * back, one cable change recorded through performPatchChange, and one undo or redo step. Each
 * benchmark builds its processor once, outside the timed loop.
 */
#include <processor/PluginProcessor.h>
#include <frame/SafeXml.h>

#include <benchmark/benchmark.h>

namespace
{
struct ScopedJuce
{
    juce::ScopedJuceInitialiser_GUI init;
};

void BM_StateTake (benchmark::State& state)
{
    ScopedJuce juce;
    VelunkProcessor p;
    for (auto _ : state)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        benchmark::DoNotOptimize (block.getData());
    }
}
BENCHMARK (BM_StateTake)->Unit (benchmark::kMillisecond);

void BM_StateLoad (benchmark::State& state)
{
    ScopedJuce juce;
    VelunkProcessor p;
    juce::MemoryBlock block;
    p.getStateInformation (block);
    // The same block is loaded on each iteration.
    for (auto _ : state)
        p.setStateInformation (block.getData(), (int) block.getSize());
}
BENCHMARK (BM_StateLoad)->Unit (benchmark::kMillisecond);

void BM_RecordedCableChange (benchmark::State& state)
{
    ScopedJuce juce;
    VelunkProcessor p;
    const velunk::Cable cable { p.indexForKey ("midi"), 0, p.indexForKey ("osc2"), 0 };
    // Adding and removing in turn keeps the patch from growing. Every iteration is still a full
    // recorded change.
    bool add = true;
    for (auto _ : state)
    {
        p.performPatchChange ([&] { add ? p.addCableAndPersist (cable) : p.removeCableAndPersist (cable); });
        add = ! add;
    }
}
BENCHMARK (BM_RecordedCableChange)->Unit (benchmark::kMillisecond);

void BM_HistoryStep (benchmark::State& state)
{
    ScopedJuce juce;
    VelunkProcessor p;
    const velunk::Cable cable { p.indexForKey ("midi"), 0, p.indexForKey ("osc2"), 0 };
    // One recorded change first gives the history a step to move over.
    p.performPatchChange ([&] { p.addCableAndPersist (cable); });
    // Delta flips between −1 and +1, so iterations step back and then forward over that same
    // change.
    int delta = -1;
    for (auto _ : state)
    {
        p.stepPatchHistory (delta);
        delta = -delta;
    }
}
BENCHMARK (BM_HistoryStep)->Unit (benchmark::kMillisecond);
} // namespace
