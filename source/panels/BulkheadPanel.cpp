#include "panels/BulkheadPanel.h"

#include "modules/Bulkhead.h"

namespace velunk
{

using namespace table;

namespace
{
// Bay 1's row; the others follow it down. A bay's two inputs sit side by
// side in the module's list (input, then modulation), so bay n's are 2n - 2
// and 2n - 1. Each jack takes its port's kind, so bays 3 and 4 show audio
// sockets for IN and OUT.
const Row bay[] = {
    box (".type", { 14, 56, 76, 20 }),
    knob (".k1", "K1", { 96, 50, 52, 76 }),
    knob (".k2", "K2", { 152, 50, 52, 76 }),
    input (ports::mm::in::in1, "IN", 210, 50),
    input (ports::mm::in::mod1, "MOD", 210, 92),
    output (ports::mm::out::out1, "OUT", 248, 50),
    lamp (0, { 252, 98, 22, 22 }),
};

const Group groups[] = {
    { list (bay), { Bulkhead::numBays, 96, 2, 1, 1, true } },
};

const Section sections[] = {
    { { 8, 46, 284, 92 }, "BAY 1  CV" },
    { { 8, 142, 284, 92 }, "BAY 2  CV" },
    { { 8, 238, 284, 92 }, "BAY 3  AUDIO" },
    { { 8, 334, 284, 92 }, "BAY 4  AUDIO" },
};

const PanelTable bulkheadTable { list (groups), list (sections), {}, false };
} // namespace

std::unique_ptr<PanelBase> createBulkheadPanel (const PanelArgs& args)
{
    return std::make_unique<TablePanel> (args, bulkheadTable);
}

void feedBulkheadPanel (PanelBase& panel, const Module& module)
{
    feedLamps (panel, static_cast<const Bulkhead&> (module).lamps);
}

} // namespace velunk
