// Cost of one 512-sample block at 48 kHz for the mixer, router, phase-distortion
// oscillator, frequency shifter and utility bays, in default settings with
// every input patched.

#include "ModuleBenchFixture.h"

#include <modules/Bulkhead.h>
#include <modules/Conflux.h>
#include <modules/Doppler.h>
#include <modules/VectorField.h>
#include <modules/WarpCore.h>

namespace
{
VELUNK_MODULE_BENCH_NAMED (velunk::Conflux, Conflux, "mixA");
VELUNK_MODULE_BENCH_NAMED (velunk::VectorField, VectorField, "rtrA");
VELUNK_MODULE_BENCH_NAMED (velunk::WarpCore, WarpCore, "twsA");
VELUNK_MODULE_BENCH_NAMED (velunk::Doppler, Doppler, "shfA");
VELUNK_MODULE_BENCH_NAMED (velunk::Bulkhead, Bulkhead, "mmA");

// The dearest bay setting: four LFOs, one power and one sine per sample each.
void BM_BulkheadFourLfosBlock (benchmark::State& state)
{
    for (int b = 1; b <= 4; ++b)
        velunk::bench::setParameter ("mmB" + juce::String (b) + ".type", 4.0f);
    velunk::Bulkhead module (velunk::bench::benchParameters(), "mmB");
    velunk::bench::runModule (state, module);
}
BENCHMARK (BM_BulkheadFourLfosBlock);
} // namespace
