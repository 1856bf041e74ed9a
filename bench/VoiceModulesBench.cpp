#include "ModuleBenchFixture.h"

#include <modules/Bridge.h>
#include <modules/IrisGate.h>
#include <modules/ThrusterArray.h>
#include <modules/Translator.h>
#include <modules/WaveformReactor.h>

namespace
{
VELUNK_MODULE_BENCH_NAMED (velunk::Translator, Translator, "midi");
VELUNK_MODULE_BENCH_NAMED (velunk::WaveformReactor, WaveformReactor, "osc1");
VELUNK_MODULE_BENCH_NAMED (velunk::ThrusterArray, ThrusterArray, "envA");
VELUNK_MODULE_BENCH_NAMED (velunk::IrisGate, IrisGate, "lpgA");
VELUNK_MODULE_BENCH_NAMED (velunk::Bridge, Bridge, "out");
} // namespace
