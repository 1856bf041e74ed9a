#pragma once

#include "panels/PanelTable.h"

// The six-channel stereo mixer with its preamp on channel 1.
namespace velunk
{

std::unique_ptr<PanelBase> createConfluxPanel (const PanelArgs& args);
void feedConfluxPanel (PanelBase& panel, const Module& module);

} // namespace velunk
