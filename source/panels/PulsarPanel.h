#pragma once

#include "panels/PanelTable.h"

// The clock with swing, two dividers and ratchets.
namespace velunk
{

std::unique_ptr<PanelBase> createPulsarPanel (const PanelArgs& args);
void feedPulsarPanel (PanelBase& panel, const Module& module);

} // namespace velunk
