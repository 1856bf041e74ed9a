// Cost of one 512-sample block at 48 kHz for the keyboard plate, the looper
// and the spectral bank, in default settings and in their dearest or cheapest
// states.

#include "ModuleBenchFixture.h"

#include <modules/ContactPlate.h>
#include <modules/MemoryCore.h>
#include <modules/Spectra.h>

namespace
{
using velunk::bench::benchParameters;
using velunk::bench::runModule;
using velunk::bench::setParameter;

// A key held with some pressure, so that pitch and pressure glide every block.
void BM_ContactPlate (benchmark::State& state)
{
    velunk::ContactPlate m (benchParameters(), "kbd");
    m.key.store (7);
    m.pressure.store (0.7f);
    m.held.store (true);
    runModule (state, m);
}
BENCHMARK (BM_ContactPlate);

VELUNK_MODULE_BENCH_NAMED (velunk::MemoryCore, MemoryCore, "loopA");

// Playing a full take of 4096 events packed into one bar.
void BM_MemoryCorePlayingFullTake (benchmark::State& state)
{
    juce::String text;
    for (int i = 0; i < 4096; ++i)
        text << (i * 23) % 96000 << ":1.0:" << (i % 2) << ",";
    velunk::MemoryCore m (benchParameters(), "loopB");
    setParameter ("loopB.play", 1.0f);
    setParameter ("loopB.bars", 0.0f);
    m.decode (text);
    runModule (state, m);
    setParameter ("loopB.play", 0.0f);
    setParameter ("loopB.bars", 2.0f);
}
BENCHMARK (BM_MemoryCorePlayingFullTake);

VELUNK_MODULE_BENCH_NAMED (velunk::Spectra, Spectra, "spcA");

// Silent inputs with settled states: only the idle scan runs.
void BM_SpectraIdle (benchmark::State& state)
{
    velunk::Spectra m (benchParameters(), "spcB");
    runModule (state, m, velunk::bench::Inputs::silent);
}
BENCHMARK (BM_SpectraIdle);
} // namespace
