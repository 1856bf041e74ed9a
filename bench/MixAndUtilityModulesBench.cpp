// Cost of one 512-sample block at 48 kHz for the mixer, router, phase-distortion
// oscillator, frequency shifter and utility bays, in default settings with
// every input patched.

#include <modules/Bulkhead.h>
#include <modules/Conflux.h>
#include <modules/Doppler.h>
#include <modules/VectorField.h>
#include <modules/WarpCore.h>
#include <processor/ParameterLayout.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
struct MixBenchHost : juce::AudioProcessor
{
    MixBenchHost() : tree (*this, nullptr, "PARAMS", velunk::createParameterLayout()) {}

    using juce::AudioProcessor::processBlock;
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

    void set (const juce::String& id, float v)
    {
        if (auto* p = tree.getParameter (id))
            p->setValueNotifyingHost (p->convertTo0to1 (v));
    }

    juce::AudioProcessorValueTreeState tree;
};

constexpr double benchRate = 48000.0;
constexpr int benchBlock = 512;

// Audio inputs get a 220 Hz sine at 5 V, control inputs a slow 1 V sine.
void patchEveryInput (velunk::Module& m)
{
    m.prepare (benchRate, benchBlock);
    for (size_t p = 0; p < m.inputs.size(); ++p)
    {
        auto& in = m.inputs[p];
        const bool audio = in.kind == velunk::Port::audio;
        for (size_t i = 0; i < in.buffer.size(); ++i)
        {
            const double t = (double) i / benchRate;
            in.buffer[i] = audio ? (float) (5.0 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t))
                                 : (float) std::sin (juce::MathConstants<double>::twoPi * 2.0 * t + (double) p);
        }
    }
}

template <typename M>
void runBlocks (benchmark::State& state, MixBenchHost& host, const juce::String& key)
{
    M module (host.tree, key);
    patchEveryInput (module);
    for (auto _ : state)
    {
        module.process (benchBlock);
        benchmark::DoNotOptimize (module.outputs.front().buffer.data());
    }
}

MixBenchHost& sharedHost()
{
    static juce::ScopedJuceInitialiser_GUI juce;
    static MixBenchHost host;
    return host;
}

void BM_ConfluxBlock (benchmark::State& state)     { runBlocks<velunk::Conflux> (state, sharedHost(), "mixA"); }
void BM_VectorFieldBlock (benchmark::State& state) { runBlocks<velunk::VectorField> (state, sharedHost(), "rtrA"); }
void BM_WarpCoreBlock (benchmark::State& state)    { runBlocks<velunk::WarpCore> (state, sharedHost(), "twsA"); }
void BM_DopplerBlock (benchmark::State& state)     { runBlocks<velunk::Doppler> (state, sharedHost(), "shfA"); }
void BM_BulkheadBlock (benchmark::State& state)    { runBlocks<velunk::Bulkhead> (state, sharedHost(), "mmA"); }

// The dearest bay setting: four LFOs, one power and one sine per sample each.
void BM_BulkheadFourLfosBlock (benchmark::State& state)
{
    auto& host = sharedHost();
    for (int b = 1; b <= 4; ++b)
        host.set ("mmB" + juce::String (b) + ".type", 4.0f);
    runBlocks<velunk::Bulkhead> (state, host, "mmB");
}

BENCHMARK (BM_ConfluxBlock);
BENCHMARK (BM_VectorFieldBlock);
BENCHMARK (BM_WarpCoreBlock);
BENCHMARK (BM_DopplerBlock);
BENCHMARK (BM_BulkheadBlock);
BENCHMARK (BM_BulkheadFourLfosBlock);
} // namespace
