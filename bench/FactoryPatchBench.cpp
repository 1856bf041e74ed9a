// Cost of every factory patch through the whole processor, as a real-time
// factor: seconds of audio rendered per second of CPU time, at 48 kHz in
// blocks of 512, with a key held for the patches played from the keys.

#include <processor/PluginProcessor.h>
#include <presets/Presets.h>

#include <benchmark/benchmark.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

void BM_FactoryPatch (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto index = (int) state.range (0);
    const auto& def = presets::factory()[(size_t) index];
    state.SetLabel (def.name.toStdString());

    VelunkProcessor processor;
    processor.prepareToPlay (rate, block);
    processor.applyPreset (index);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

    // A second of pre-roll so slow envelopes, delays and reverbs are running.
    for (int i = 0; i < (int) (rate / block); ++i)
        processor.processBlock (buffer, midi);

    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["realtime_factor"] = benchmark::Counter ((double) state.iterations() * block / rate,
                                                            benchmark::Counter::kIsRate);
}
BENCHMARK (BM_FactoryPatch)->DenseRange (0, 111)->Unit (benchmark::kMicrosecond)->MinTime (0.2);

} // namespace
