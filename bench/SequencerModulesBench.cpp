// Cost of one 512-sample block at 48 kHz for the sequencers and clocks, in
// their default settings with every input patched with a clock.

#include <modules/FlightComputer.h>
#include <modules/FlightPath.h>
#include <modules/Orbit.h>
#include <modules/Pulsar.h>
#include <processor/ParameterLayout.h>

#include <benchmark/benchmark.h>

namespace
{
class SequencerBenchHost : public juce::AudioProcessor
{
public:
    SequencerBenchHost() : tree (*this, nullptr, "PARAMS", velunk::createParameterLayout()) {}

    juce::AudioProcessorValueTreeState tree;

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
};

SequencerBenchHost& benchHost()
{
    static juce::ScopedJuceInitialiser_GUI juce;
    static SequencerBenchHost host;
    return host;
}

// Fills every input with a 10 V pulse train, one 5-sample pulse per 64 samples.
void patchClocks (velunk::Module& m)
{
    for (auto& port : m.inputs)
        for (size_t i = 0; i < port.buffer.size(); ++i)
            port.buffer[i] = (i % 64) < 5 ? 10.0f : 0.0f;
}

template <typename Kind>
void runBlocks (benchmark::State& state, const char* key)
{
    Kind module (benchHost().tree, key);
    module.prepare (48000.0, 512);
    patchClocks (module);
    for (auto _ : state)
    {
        module.process (512);
        benchmark::DoNotOptimize (module.outputs[0].buffer.data());
    }
}

void BM_FlightPathBlock (benchmark::State& state) { runBlocks<velunk::FlightPath> (state, "seq"); }
void BM_OrbitBlock (benchmark::State& state) { runBlocks<velunk::Orbit> (state, "rotA"); }
void BM_PulsarBlock (benchmark::State& state) { runBlocks<velunk::Pulsar> (state, "penA"); }
void BM_FlightComputerBlock (benchmark::State& state) { runBlocks<velunk::FlightComputer> (state, "prgA"); }

BENCHMARK (BM_FlightPathBlock);
BENCHMARK (BM_OrbitBlock);
BENCHMARK (BM_PulsarBlock);
BENCHMARK (BM_FlightComputerBlock);
} // namespace
