#pragma once

// Shared set-up for the per-kind module benchmarks: a parameter tree from the
// full layout, and a loop that renders 512-sample blocks at 48 kHz with every
// input fed a signal (a sine on audio jacks, a slow ramp on control jacks, a
// 10 V pulse train on pulse jacks).
//
//     VELUNK_MODULE_BENCH_NAMED (velunk::IrisGate, IrisGate, "lpgA");
//
// registers BM_Module/IrisGate; a kind whose settings need changing first
// (parameters, a take, silent inputs) builds the module itself and calls
// runModule after its own set-up.

#include "modules/ModuleFixture.h" // the tests' parameter host and module builder

#include <frame/ModuleFrame.h>

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <cmath>

namespace velunk::bench
{

constexpr double benchSampleRate = 48000.0;
constexpr int benchBlockSize = 512;

// One parameter tree for the whole benchmark program (the layout is large);
// every parameter is at its default until a benchmark sets it.
struct SharedParameters
{
    juce::ScopedJuceInitialiser_GUI juce; // the tree's timer wants a message manager
    test::ParameterHost host;
};

inline test::ParameterHost& benchHost()
{
    // One static, not two: JUCE's shutdown list may first be made when the
    // tree starts its timer, and only a list made during this static's
    // construction is still there when JUCE shuts down at exit.
    static SharedParameters shared;
    return shared.host;
}

inline juce::AudioProcessorValueTreeState& benchParameters()
{
    return benchHost().params;
}

// Sets a parameter by ID to a plain value (through its range).
inline void setParameter (const juce::String& id, float plainValue)
{
    benchHost().set (id, plainValue);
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
                    port.buffer[i] = 5.0f
                                   * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * (double) i
                                                       / benchSampleRate);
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

// What a benchmarked module's inputs carry.
enum class Inputs
{
    signals, // every input fed a signal of its port's kind
    silent   // every input left at 0, as when nothing is patched
};

// Prepares the module at 48 kHz / 512, feeds its inputs and times one block per iteration.
inline void runModule (benchmark::State& state, Module& module, Inputs inputs = Inputs::signals)
{
    module.prepare (benchSampleRate, benchBlockSize);
    if (inputs == Inputs::signals)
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
    auto module = test::makeModule<Kind> (benchParameters(), key);
    runModule (state, *module);
}

} // namespace velunk::bench

// Registers the benchmark BM_Module/<name> for a kind and a module key.
#define VELUNK_MODULE_BENCH_NAMED(Kind, name, key)                                                               \
    static auto* JUCE_JOIN_MACRO (velunkModuleBench, __LINE__) =                                                 \
        ::benchmark::RegisterBenchmark ("BM_Module/" #name,                                                      \
                                        [] (::benchmark::State& s) { ::velunk::bench::runKind<Kind> (s, key); }) \
            ->Unit (::benchmark::kMicrosecond)

#define VELUNK_MODULE_BENCH(Kind, key) VELUNK_MODULE_BENCH_NAMED (Kind, Kind, key)
