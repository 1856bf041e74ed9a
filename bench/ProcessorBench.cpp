/*
 * Times the whole processor in three ways. The first is building and destroying it. The second is
 * rendering 512-sample stereo blocks at 48 kHz from a fresh default patch. The third is a single
 * cold pass that reports resident memory and the time taken to construct and prepare.
 */
#include <processor/PluginProcessor.h>

#include <benchmark/benchmark.h>

#include <fstream>
#include <unistd.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

double residentMegabytes()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    // The second field of /proc/self/statm is the count of resident pages.
    statm >> pages >> resident;
    // For example, 25600 pages × 4096 bytes / 1048576 = 100 MB.
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

void BM_ProcessorConstructAndDestroy (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    for (auto _ : state)
    {
        auto processor = std::make_unique<VelunkProcessor>();
        benchmark::DoNotOptimize (processor.get());
        processor.reset();
    }
}
BENCHMARK (BM_ProcessorConstructAndDestroy)->Unit (benchmark::kMillisecond);

// The fresh processor: the default patch and the placed default case.
void BM_ProcessBlockFreshProcessor (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VelunkProcessor processor;
    processor.prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    // The warm-up block starts a note at sample 0. The MIDI buffer is never cleared, so every
    // timed block carries the same note-on again.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    processor.processBlock (buffer, midi);

    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    // Seconds of audio rendered per second of work.
    state.counters["realtime_factor"] = benchmark::Counter ((double) state.iterations() * block / rate,
                                                            benchmark::Counter::kIsRate);
}
// kIsRate divides by elapsed seconds. For example, 1000 iterations are 1000 × 512 / 48000 ≈ 10.7 s
// of audio, which gives a factor of about 107 if they took 0.1 s.
BENCHMARK (BM_ProcessBlockFreshProcessor)->Unit (benchmark::kMicrosecond);

void BM_ResidentMemoryAfterPrepare (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    for (auto _ : state)
    {
        const double before = residentMegabytes();
        const double start = juce::Time::getMillisecondCounterHiRes();
        auto processor = std::make_unique<VelunkProcessor>();
        const double built = juce::Time::getMillisecondCounterHiRes();
        processor->prepareToPlay (rate, block);
        const double prepared = juce::Time::getMillisecondCounterHiRes();
        const double after = residentMegabytes();

        state.counters["rss_MB"] = after;
        // This is the growth in the process's resident size across construction and prepare, so it
        // includes anything first allocated there.
        state.counters["processor_MB"] = after - before;
        // Run first in its own process, these are the cold figures (tables built on first use).
        state.counters["construct_ms"] = built - start;
        state.counters["prepare_ms"] = prepared - built;
        processor.reset();
    }
}
// With a single iteration, the counters hold only that one cold pass.
BENCHMARK (BM_ResidentMemoryAfterPrepare)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace
