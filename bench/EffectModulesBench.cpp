// Cost of one 512-sample block at 48 kHz for the reverb, delay, morphing
// filter and noise modules, in default settings with every input patched.

#include <modules/Prism.h>
#include <modules/TimeRift.h>
#include <modules/UncertaintyDrive.h>
#include <modules/VoidChamber.h>
#include <processor/ParameterLayout.h>

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
class BenchProcessor : public juce::AudioProcessor
{
public:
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

struct Tree
{
    BenchProcessor processor;
    juce::AudioProcessorValueTreeState params { processor, nullptr, "PARAMS", velunk::createParameterLayout() };
};

Tree& tree()
{
    static Tree t;
    return t;
}

constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// Fills every input with a signal of its kind: audio a sine, control inputs a
// slow swing, pulse inputs a pulse train.
void patchInputs (velunk::Module& m)
{
    for (size_t p = 0; p < m.inputs.size(); ++p)
    {
        auto& in = m.inputs[p];
        for (int i = 0; i < (int) in.buffer.size(); ++i)
        {
            const float t = (float) i + 37.0f * (float) p;
            switch (in.kind)
            {
                case velunk::Port::audio: in.buffer[(size_t) i] = 4.0f * std::sin (0.0573f * t); break;
                case velunk::Port::cv:    in.buffer[(size_t) i] = 1.5f * std::sin (0.0021f * t); break;
                case velunk::Port::pulse: in.buffer[(size_t) i] = (i % 128) < 8 ? 10.0f : 0.0f; break;
            }
        }
    }
}

template <typename Kind>
void runBlocks (benchmark::State& state, const char* key)
{
    Kind m { tree().params, key };
    m.prepare (rate, blockSize);
    patchInputs (m);
    for (int warm = 0; warm < 200; ++warm)
        m.process (blockSize);
    for (auto _ : state)
    {
        m.process (blockSize);
        benchmark::DoNotOptimize (m.outputs[0].buffer.data());
    }
}

void BM_VoidChamberBlock (benchmark::State& s) { runBlocks<velunk::VoidChamber> (s, "revA"); }
void BM_TimeRiftBlock (benchmark::State& s) { runBlocks<velunk::TimeRift> (s, "dlyA"); }
void BM_PrismBlock (benchmark::State& s) { runBlocks<velunk::Prism> (s, "fltA"); }
void BM_UncertaintyDriveBlock (benchmark::State& s) { runBlocks<velunk::UncertaintyDrive> (s, "souA"); }

BENCHMARK (BM_VoidChamberBlock);
BENCHMARK (BM_TimeRiftBlock);
BENCHMARK (BM_PrismBlock);
BENCHMARK (BM_UncertaintyDriveBlock);
} // namespace
