#pragma once

#include "panels/PanelTable.h"

// The four utility bays: control voltages in bays 1 and 2, audio in 3 and 4.
namespace velunk
{

std::unique_ptr<PanelBase> createBulkheadPanel (const PanelArgs& args);
void feedBulkheadPanel (PanelBase& panel, const Module& module);

} // namespace velunk
