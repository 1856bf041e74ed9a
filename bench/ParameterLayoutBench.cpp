#include <processor/ParameterLayout.h>

#include <benchmark/benchmark.h>

namespace
{
// Just enough of a processor to own a parameter tree built from the layout.
struct LayoutHost : juce::AudioProcessor
{
    LayoutHost() : tree (*this, nullptr, "PARAMS", velunk::createParameterLayout()) {}

    const juce::String getName() const override { return "layout"; }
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

void BM_CreateParameterLayout (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto layout = velunk::createParameterLayout();
        benchmark::DoNotOptimize (layout);
    }
}
BENCHMARK (BM_CreateParameterLayout)->Unit (benchmark::kMillisecond);

// What the processor's constructor pays: the layout plus the parameter tree.
void BM_ParameterTreeFromLayout (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    for (auto _ : state)
    {
        auto host = std::make_unique<LayoutHost>();
        benchmark::DoNotOptimize (host.get());
    }
}
BENCHMARK (BM_ParameterTreeFromLayout)->Unit (benchmark::kMillisecond);
} // namespace
