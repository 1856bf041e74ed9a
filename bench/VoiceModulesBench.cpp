#include "ModuleBenchFixture.h"

#include <frame/Ports.h>
#include <modules/Bridge.h>
#include <modules/IrisGate.h>
#include <modules/ThrusterArray.h>
#include <modules/Translator.h>
#include <modules/WaveformReactor.h>

#include <algorithm>
#include <cmath>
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
    for (auto& port : gate->inputs)
        port.patched = false;
    for (auto& port : gate->outputs)
        port.patched = false;
    gate->inputs[ports::lpg::in::in1].patched = true;
    gate->inputs[ports::lpg::in::cv1].patched = true;
    gate->outputs[ports::lpg::out::out1].patched = true;

    constexpr int blocks = 96; // a little over a second
    std::vector<float> envelope ((size_t) (blocks * benchBlockSize));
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

    int block = 0;
    for (auto _ : state)
    {
        const auto offset = (size_t) (block * benchBlockSize);
        std::copy_n (audio.data() + offset, benchBlockSize, gate->inputs[ports::lpg::in::in1].buffer.data());
        std::copy_n (envelope.data() + offset, benchBlockSize, gate->inputs[ports::lpg::in::cv1].buffer.data());
        gate->process (benchBlockSize);
        benchmark::ClobberMemory();
        block = (block + 1) % blocks;
    }

    state.SetItemsProcessed (state.iterations() * benchBlockSize);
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
    for (auto& port : osc->inputs)
        port.patched = false;
    for (auto& port : osc->outputs)
        port.patched = false;
    osc->inputs[ports::osc::in::pitch].patched = true;
    osc->outputs[ports::osc::out::final].patched = true;
    std::fill (osc->inputs[ports::osc::in::timbre].buffer.begin(), osc->inputs[ports::osc::in::timbre].buffer.end(), 0.0f);

    constexpr int blocks = 96; // a little over a second
    std::vector<float> pitch ((size_t) (blocks * benchBlockSize));
    for (size_t i = 0; i < pitch.size(); ++i)
        pitch[i] = (float) ((i / 24000) % 24) / 12.0f;

    int block = 0;
    for (auto _ : state)
    {
        const auto offset = (size_t) (block * benchBlockSize);
        std::copy_n (pitch.data() + offset, benchBlockSize, osc->inputs[ports::osc::in::pitch].buffer.data());
        osc->process (benchBlockSize);
        benchmark::ClobberMemory();
        block = (block + 1) % blocks;
    }

    state.SetItemsProcessed (state.iterations() * benchBlockSize);
}
BENCHMARK (BM_WaveformReactorVoice)->Unit (benchmark::kMicrosecond);
} // namespace
