#include "ModuleBenchFixture.h"

#include <frame/Ports.h>
#include <modules/Bridge.h>
#include <modules/IrisGate.h>
#include <modules/ThrusterArray.h>
#include <modules/Translator.h>
#include <modules/WaveformReactor.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

namespace
{
VELUNK_MODULE_BENCH_NAMED (velunk::Translator, Translator, "midi");
VELUNK_MODULE_BENCH_NAMED (velunk::WaveformReactor, WaveformReactor, "osc1");
VELUNK_MODULE_BENCH_NAMED (velunk::ThrusterArray, ThrusterArray, "envA");
VELUNK_MODULE_BENCH_NAMED (velunk::IrisGate, IrisGate, "lpgA");
VELUNK_MODULE_BENCH_NAMED (velunk::Bridge, Bridge, "out");
} // namespace

namespace
{
// Every port of the module unpatched but the inputs and outputs named, as a
// voice's patch leaves it.
template <typename Module>
void patchOnly (Module& module, std::initializer_list<int> inputs, std::initializer_list<int> outputs)
{
    for (auto& port : module.inputs)
        port.patched = false;
    for (auto& port : module.outputs)
        port.patched = false;
    for (auto index : inputs)
        module.inputs[(size_t) index].patched = true;
    for (auto index : outputs)
        module.outputs[(size_t) index].patched = true;
}

// Blocks of a signal that runs on over a little more than a second.
constexpr int voiceBlocks = 96;

// One block per iteration, each fed input given the next block of its
// signal (voiceBlocks blocks long), round and round.
template <typename Module>
void runVoice (benchmark::State& state, Module& module,
               std::initializer_list<std::pair<int, const std::vector<float>*>> feeds)
{
    using velunk::bench::benchBlockSize;
    int block = 0;
    for (auto _ : state)
    {
        const auto offset = (size_t) (block * benchBlockSize);
        for (const auto& [input, signal] : feeds)
            std::copy_n (signal->data() + offset, benchBlockSize, module.inputs[(size_t) input].buffer.data());
        module.process (benchBlockSize);
        benchmark::ClobberMemory();
        block = (block + 1) % voiceBlocks;
    }
    state.SetItemsProcessed (state.iterations() * benchBlockSize);
}

// One gate as a played voice uses it: the first channel in combo mode with an
// audio input, an envelope at its control input and a cable at its output,
// the other three unpatched. The envelope (a note every half second, held
// for a quarter) runs on across blocks, so the gate opens and closes as in
// a played voice rather than seeing one block again and again.
void BM_IrisGateVoice (benchmark::State& state)
{
    namespace ports = velunk::ports;
    using velunk::bench::benchBlockSize;
    using velunk::bench::benchSampleRate;

    velunk::bench::setParameter ("lpgA1.mode", 1.0f);
    auto gate = velunk::test::makeModule<velunk::IrisGate> (velunk::bench::benchParameters(), "lpgA");
    gate->prepare (benchSampleRate, benchBlockSize);
    patchOnly (*gate, { ports::lpg::in::in1, ports::lpg::in::cv1 }, { ports::lpg::out::out1 });

    std::vector<float> envelope ((size_t) (voiceBlocks * benchBlockSize));
    std::vector<float> audio (envelope.size());
    float level = 0.0f;
    for (size_t i = 0; i < envelope.size(); ++i)
    {
        const auto inNote = (int) (i % 24000) < 12000;
        const auto attack = (int) (i % 24000) < 48;
        if (attack)
            level += (8.0f - level) * 0.1f;
        else
            level *= inNote ? 0.99979f : 0.99958f;
        envelope[i] = level;
        audio[i] = 5.0f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * (double) i / benchSampleRate);
    }

    runVoice (state, *gate, { { ports::lpg::in::in1, &audio }, { ports::lpg::in::cv1, &envelope } });
}
BENCHMARK (BM_IrisGateVoice)->Unit (benchmark::kMicrosecond);

// One oscillator as a played voice uses it: a pitch at its input that steps
// to a new note every half second, the folded output alone patched, the
// knobs at their defaults.
void BM_WaveformReactorVoice (benchmark::State& state)
{
    namespace ports = velunk::ports;
    using velunk::bench::benchBlockSize;
    using velunk::bench::benchSampleRate;

    auto osc = velunk::test::makeModule<velunk::WaveformReactor> (velunk::bench::benchParameters(), "osc1");
    osc->prepare (benchSampleRate, benchBlockSize);
    patchOnly (*osc, { ports::osc::in::pitch }, { ports::osc::out::final });
    std::fill (osc->inputs[ports::osc::in::timbre].buffer.begin(), osc->inputs[ports::osc::in::timbre].buffer.end(),
               0.0f);

    std::vector<float> pitch ((size_t) (voiceBlocks * benchBlockSize));
    for (size_t i = 0; i < pitch.size(); ++i)
        pitch[i] = (float) ((i / 24000) % 24) / 12.0f;

    runVoice (state, *osc, { { ports::osc::in::pitch, &pitch } });
}
BENCHMARK (BM_WaveformReactorVoice)->Unit (benchmark::kMicrosecond);
} // namespace
