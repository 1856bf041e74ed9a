/*
 * Times one 512-sample block at 48 kHz of ContactPlate, MemoryCore and Spectra. BenchHost exists
 * to own a parameter tree built from velunk::createParameterLayout, and every module here reads
 * its parameters from that one shared tree under its own prefix. Each benchmark builds its module,
 * prepares it, fills its inputs with patchInputs where wanted, and then lets runBlocks call
 * process once per iteration. Values set through setParam stay on the shared tree after the
 * benchmark ends.
 */
#include <modules/ContactPlate.h>
#include <modules/MemoryCore.h>
#include <modules/Spectra.h>
#include <processor/ParameterLayout.h>

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// Every AudioProcessor hook is stubbed so that the class can be built at all; the tree needs a
// processor to attach to.
struct BenchHost : juce::AudioProcessor
{
    BenchHost() : tree (*this, nullptr, "PARAMS", velunk::createParameterLayout()) {}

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

    juce::AudioProcessorValueTreeState tree;
};

// Statics in one function are built in the order they are reached, so JUCE is initialised before
// the host and its tree exist, and it is torn down after them.
BenchHost& benchHost()
{
    static juce::ScopedJuceInitialiser_GUI init;
    static BenchHost host;
    return host;
}

// The value is given in the parameter's own range and is mapped to 0..1 before it is set.
void setParam (const juce::String& id, float value)
{
    auto* p = benchHost().tree.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

constexpr double benchRate = 48000.0;
constexpr int benchBlock = 512;

// Fills every input with a signal of its kind: audio a pair of detuned saws,
// control a slow sine, pulses a 10 V square.
void patchInputs (velunk::Module& m)
{
    // The inputs are filled once, before timing starts; nothing here refills them between blocks.
    for (size_t p = 0; p < m.inputs.size(); ++p)
    {
        auto& buf = m.inputs[p].buffer;
        for (size_t i = 0; i < buf.size(); ++i)
        {
            const float t = (float) i;
            switch (m.inputs[p].kind)
            {
                case velunk::Port::audio:
                    // A saw from -5 to 5 whose step per sample grows with the port index: port 0
                    // repeats about every 110 samples and port 1 about every 83.
                    buf[i] = 5.0f * (std::fmod (t * (0.0091f + 0.003f * (float) p), 1.0f) * 2.0f - 1.0f);
                    break;
                case velunk::Port::pulse:
                    // The pulse is low for samples 0 to 63, high for 64 to 127, and so on.
                    buf[i] = (i / 64) % 2 ? 10.0f : 0.0f;
                    break;
                default:
                    // The sine is ±2 and repeats about every 628 samples.
                    buf[i] = 2.0f * std::sin (t * 0.01f);
                    break;
            }
        }
    }
}

template <typename Kind>
void runBlocks (benchmark::State& state, Kind& module)
{
    for (auto _ : state)
    {
        module.process (benchBlock);
        // This keeps the block's work from being optimised away, and it reads the module's first
        // output.
        benchmark::DoNotOptimize (module.outputs[0].buffer.data());
    }
}

void BM_ContactPlate (benchmark::State& state)
{
    velunk::ContactPlate m (benchHost().tree, "kbd");
    m.prepare (benchRate, benchBlock);
    m.key.store (7);
    m.pressure.store (0.7f);
    m.held.store (true);
    runBlocks (state, m);
}
BENCHMARK (BM_ContactPlate);

void BM_MemoryCore (benchmark::State& state)
{
    velunk::MemoryCore m (benchHost().tree, "loopA");
    m.prepare (benchRate, benchBlock);
    patchInputs (m);
    runBlocks (state, m);
}
BENCHMARK (BM_MemoryCore);

// Playing a full take of 4096 events packed into one bar.
void BM_MemoryCorePlayingFullTake (benchmark::State& state)
{
    juce::String text;
    for (int i = 0; i < 4096; ++i)
        text << (i * 23) % 96000 << ":1.0:" << (i % 2) << ",";
    velunk::MemoryCore m (benchHost().tree, "loopB");
    setParam ("loopB.play", 1.0f);
    setParam ("loopB.bars", 0.0f);
    m.prepare (benchRate, benchBlock);
    m.decode (text);
    patchInputs (m);
    runBlocks (state, m);
    // These are set back after the run, because the shared tree outlives this benchmark.
    setParam ("loopB.play", 0.0f);
    setParam ("loopB.bars", 2.0f);
}
BENCHMARK (BM_MemoryCorePlayingFullTake);

void BM_Spectra (benchmark::State& state)
{
    velunk::Spectra m (benchHost().tree, "spcA");
    m.prepare (benchRate, benchBlock);
    patchInputs (m);
    runBlocks (state, m);
}
BENCHMARK (BM_Spectra);

// Silent inputs with settled states: only the idle scan runs.
void BM_SpectraIdle (benchmark::State& state)
{
    velunk::Spectra m (benchHost().tree, "spcB");
    m.prepare (benchRate, benchBlock);
    runBlocks (state, m);
}
BENCHMARK (BM_SpectraIdle);
} // namespace
