// Hostile host states built to make the reader slow: those of a few megabytes
// that once took seconds are refused at once, and the slowest shapes the
// reader still accepts (each count at its limit) load, and are taken again, in
// a fraction of a second. "accepted" tells which is which.

#include "processor/StateText.h"

#include <processor/PluginProcessor.h>
#include <frame/SafeXml.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace
{
namespace limits = velunk::safeXml;
using velunk::test::distinctAttributes;
using velunk::test::repeated;
using velunk::test::stateBlock;

struct ScopedJuce
{
    juce::ScopedJuceInitialiser_GUI init;
};

// Loads the state and takes it again, as a host restoring a session and then
// saving it does.
void loadAndTake (benchmark::State& state, const std::string& xml)
{
    ScopedJuce juce;
    VelunkProcessor p;
    const auto block = stateBlock (xml);
    for (auto _ : state)
    {
        p.setStateInformation (block.getData(), (int) block.getSize());
        juce::MemoryBlock taken;
        p.getStateInformation (taken);
        benchmark::DoNotOptimize (taken.getData());
    }
    state.counters["MB"] = (double) xml.size() / 1.0e6;
    state.counters["accepted"] = limits::parse (xml.data(), xml.size()) != nullptr ? 1 : 0;
}

void BM_HostileState_EntitiesInOneAttribute (benchmark::State& state)
{
    loadAndTake (state, "<PARAMS patchName=\"" + repeated ("&amp;", 1000000) + "\"/>");
}
BENCHMARK (BM_HostileState_EntitiesInOneAttribute)->Unit (benchmark::kMillisecond)->Iterations (3);

void BM_HostileState_AttributesOnTheRoot (benchmark::State& state)
{
    loadAndTake (state, "<PARAMS" + distinctAttributes (1000000) + "/>");
}
BENCHMARK (BM_HostileState_AttributesOnTheRoot)->Unit (benchmark::kMillisecond)->Iterations (3);

void BM_HostileState_EmptyChildren (benchmark::State& state)
{
    loadAndTake (state, "<PARAMS>" + repeated ("<a/>", 1000000) + "</PARAMS>");
}
BENCHMARK (BM_HostileState_EmptyChildren)->Unit (benchmark::kMillisecond)->Iterations (3);

void BM_HostileState_ElementsAtTheLimit (benchmark::State& state)
{
    std::string children;
    for (int i = 0; i < limits::maxElements - 1; ++i)
        children += "<c" + std::to_string (i) + "/>";
    loadAndTake (state, "<PARAMS>" + children + "</PARAMS>");
}
BENCHMARK (BM_HostileState_ElementsAtTheLimit)->Unit (benchmark::kMillisecond)->Iterations (3);

void BM_HostileState_AttributesAtBothLimits (benchmark::State& state)
{
    const int perElement = limits::maxAttributesPerElement;
    std::string rows;
    for (int e = 0; e < limits::maxAttributes / perElement; ++e)
        rows += "<c" + distinctAttributes (perElement, e * perElement) + "/>";
    loadAndTake (state, "<PARAMS>" + rows + "</PARAMS>");
}
BENCHMARK (BM_HostileState_AttributesAtBothLimits)->Unit (benchmark::kMillisecond)->Iterations (3);

void BM_HostileState_ReferencesAtTheLimit (benchmark::State& state)
{
    loadAndTake (state, "<PARAMS><t>" + repeated ("&#x263A;", limits::maxEntityReferences) + "</t></PARAMS>");
}
BENCHMARK (BM_HostileState_ReferencesAtTheLimit)->Unit (benchmark::kMillisecond)->Iterations (3);

// The copying budget spent in one value, by many references or by length.
void BM_HostileState_ReferenceWorkAtTheLimit (benchmark::State& state)
{
    const auto references = (int) state.range (0);
    const auto length = (size_t) (limits::maxEntityWork / references) - 5u * (size_t) references;
    loadAndTake (state, "<PARAMS patchName=\"" + repeated ("&amp;", references) + std::string (length, 'x') + "\"/>");
}
BENCHMARK (BM_HostileState_ReferenceWorkAtTheLimit)
    ->Arg (1800)
    ->Arg (9) // the fewest references whose value still fits the size limit
    ->Unit (benchmark::kMillisecond)
    ->Iterations (3);

// Nothing but size: one plain value just inside the byte limit.
void BM_HostileState_PlainTextAtTheSizeLimit (benchmark::State& state)
{
    loadAndTake (state, "<PARAMS patchName=\"" + std::string (limits::maxBytes - 64, 'x') + "\"/>");
}
BENCHMARK (BM_HostileState_PlainTextAtTheSizeLimit)->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace
