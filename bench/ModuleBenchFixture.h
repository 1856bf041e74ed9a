#pragma once

// Shared set-up for the per-kind module benchmarks: a parameter tree from the
// full layout, and a loop that renders 512-sample blocks at 48 kHz with every
// input fed a signal (a sine on audio jacks, a slow ramp on control jacks, a
// 10 V pulse train on pulse jacks).
//
//     VELUNK_MODULE_BENCH_NAMED (velunk::IrisGate, IrisGate, "lpgA");
//
// registers BM_Module/IrisGate; a kind whose defaults need changing first can
// call runModule with its own set-up instead.

#include <processor/ModuleFrame.h>
#include <processor/ParameterLayout.h>

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <memory>
#include <type_traits>

namespace velunk::bench
{

constexpr double benchSampleRate = 48000.0;
constexpr int benchBlockSize = 512;

// Just enough of a processor to own a parameter tree built from the layout.
class BenchProcessor final : public juce::AudioProcessor
{
public:
    BenchProcessor() : params (*this, nullptr, "PARAMS", createParameterLayout()) {}

    const juce::String getName() const override { return "bench"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState params;
};

// One parameter tree for the whole benchmark program (the layout is large);
// every parameter is at its default.
inline juce::AudioProcessorValueTreeState& benchParameters()
{
    static juce::ScopedJuceInitialiser_GUI juce; // the tree's timer wants a message manager
    static BenchProcessor processor;
    return processor.params;
}

// Sets a parameter by ID to a plain value (through its range).
inline void setParameter (const juce::String& id, float plainValue)
{
    if (auto* p = benchParameters().getParameter (id))
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
}

// Builds a kind whichever constructor it has: (tree, key), (tree) or ().
template <typename Kind>
std::unique_ptr<Kind> makeModule (const juce::String& key)
{
    auto& params = benchParameters();
    if constexpr (std::is_constructible_v<Kind, juce::AudioProcessorValueTreeState&, const juce::String&>)
        return std::make_unique<Kind> (params, key);
    else if constexpr (std::is_constructible_v<Kind, juce::AudioProcessorValueTreeState&>)
        return std::make_unique<Kind> (params);
    else
        return std::make_unique<Kind>();
}

// Fills every input buffer with a signal of its port's kind.
inline void fillInputs (Module& module)
{
    for (auto& port : module.inputs)
    {
        const auto n = port.buffer.size();
        for (size_t i = 0; i < n; ++i)
        {
            switch (port.kind)
            {
                case Port::audio:
                    port.buffer[i] = 5.0f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * (double) i / benchSampleRate);
                    break;
                case Port::pulse:
                    port.buffer[i] = (i % 128) < 32 ? 10.0f : 0.0f;
                    break;
                case Port::cv:
                default:
                    port.buffer[i] = 5.0f * (float) i / (float) juce::jmax ((size_t) 1, n);
                    break;
            }
        }
    }
}

// Prepares the module at 48 kHz / 512, feeds its inputs and times one block per iteration.
inline void runModule (benchmark::State& state, Module& module)
{
    module.prepare (benchSampleRate, benchBlockSize);
    fillInputs (module);

    for (auto _ : state)
    {
        module.process (benchBlockSize);
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * benchBlockSize);
}

template <typename Kind>
void runKind (benchmark::State& state, const char* key)
{
    auto module = makeModule<Kind> (key);
    runModule (state, *module);
}

} // namespace velunk::bench

// Registers the benchmark BM_Module/<name> for a kind and a module key.
#define VELUNK_MODULE_BENCH_NAMED(Kind, name, key)                                                 \
    static auto* JUCE_JOIN_MACRO (velunkModuleBench, __LINE__) =                                  \
        ::benchmark::RegisterBenchmark ("BM_Module/" #name,                                        \
                                        [] (::benchmark::State& s) { ::velunk::bench::runKind<Kind> (s, key); }) \
            ->Unit (::benchmark::kMicrosecond)

#define VELUNK_MODULE_BENCH(Kind, key) VELUNK_MODULE_BENCH_NAMED (Kind, Kind, key)
