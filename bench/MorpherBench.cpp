#include <processor/Morpher.h>

#include <benchmark/benchmark.h>

namespace
{
// Starting a morph: note every knob, load the slot's factory patch, put the
// Flight Computers back and rewind the knobs for the glide.
void BM_MorpherBeginFactorySlot (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VelunkProcessor processor;
    auto& morpher = *processor.morpher;
    morpher.stopTimer();
    processor.setSlotRef (0, "f:5");
    processor.setSlotRef (1, "f:40");

    int slot = 0;
    for (auto _ : state)
    {
        morpher.begin (slot);
        slot ^= 1;
    }
    state.counters["knobs"] = (double) morpher.from.size();
}
BENCHMARK (BM_MorpherBeginFactorySlot)->Unit (benchmark::kMillisecond);

// One glide tick on the message thread: every float knob read, the ones that
// move written. Measured in the middle of a long morph between two patches.
void BM_MorpherGlideTick (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VelunkProcessor processor;
    auto& morpher = *processor.morpher;
    morpher.stopTimer();
    auto* morph = processor.parameters.getParameter ("prgA.morph");
    morph->setValueNotifyingHost (morph->convertTo0to1 (60.0f));
    processor.applyPreset (40);
    morph->setValueNotifyingHost (morph->convertTo0to1 (60.0f));
    processor.setSlotRef (0, "f:5");
    morpher.begin (0);

    for (auto _ : state)
    {
        if (! morpher.running)
        {
            state.PauseTiming();
            morpher.begin (0);
            state.ResumeTiming();
        }
        morpher.timerCallback();
    }
    state.counters["knobs"] = (double) morpher.from.size();
}
BENCHMARK (BM_MorpherGlideTick)->Unit (benchmark::kMicrosecond);
} // namespace
