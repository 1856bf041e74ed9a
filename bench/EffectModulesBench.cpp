// Cost of one 512-sample block at 48 kHz for the reverb, delay, morphing
// filter and noise modules, in default settings with every input patched.

#include "ModuleBenchFixture.h"

#include <modules/Prism.h>
#include <modules/TimeRift.h>
#include <modules/UncertaintyDrive.h>
#include <modules/VoidChamber.h>

namespace
{
VELUNK_MODULE_BENCH_NAMED (velunk::VoidChamber, VoidChamber, "revA");
VELUNK_MODULE_BENCH_NAMED (velunk::TimeRift, TimeRift, "dlyA");
VELUNK_MODULE_BENCH_NAMED (velunk::Prism, Prism, "fltA");
VELUNK_MODULE_BENCH_NAMED (velunk::UncertaintyDrive, UncertaintyDrive, "souA");
} // namespace
