#pragma once

#include "panels/PanelArgs.h"

#include <memory>

namespace velunk
{

// The one place that knows which panel class shows which kind.
PanelFactory panelFactoryFor (const juce::String& kindCode);

// The live feed of a kind's panel; null when it has none.
LiveFeed liveFeedFor (const juce::String& kindCode);

// A new panel for args.kindCode, unsized; null for a code that names no kind.
std::unique_ptr<PanelBase> createPanel (const PanelArgs& args);

} // namespace velunk
