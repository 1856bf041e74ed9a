// Cost of one 512-sample block at 48 kHz for the sequencers and clocks, in
// their default settings with every clock input patched with a pulse train.

#include "ModuleBenchFixture.h"

#include <modules/FlightComputer.h>
#include <modules/FlightPath.h>
#include <modules/Orbit.h>
#include <modules/Pulsar.h>

namespace
{
VELUNK_MODULE_BENCH_NAMED (velunk::FlightPath, FlightPath, "seq");
VELUNK_MODULE_BENCH_NAMED (velunk::Orbit, Orbit, "rotA");
VELUNK_MODULE_BENCH_NAMED (velunk::Pulsar, Pulsar, "penA");
VELUNK_MODULE_BENCH_NAMED (velunk::FlightComputer, FlightComputer, "prgA");
} // namespace
