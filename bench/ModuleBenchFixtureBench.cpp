#include "ModuleBenchFixture.h"

namespace
{
// The fixture's own cost floor: a module that only clears its output.
struct ClearingModule : velunk::Module
{
    ClearingModule() : Module ("clear")
    {
        addInput ("in", velunk::Port::audio);
        addOutput ("out", velunk::Port::audio);
    }

    void process (int n) override { std::fill_n (outputs[0].buffer.begin(), blockLength (n), 0.0f); }
};

VELUNK_MODULE_BENCH_NAMED (ClearingModule, Floor, "clear");
} // namespace
