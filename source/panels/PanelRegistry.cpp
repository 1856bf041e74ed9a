#include "panels/PanelRegistry.h"

#include "panels/BulkheadPanel.h"
#include "panels/ConfluxPanel.h"
#include "panels/DelayAndReverbPanels.h"
#include "panels/EnvelopeAndGatePanels.h"
#include "panels/PlaceholderPanel.h"
#include "panels/PulsarPanel.h"

#include <array>

namespace velunk
{

namespace
{
std::unique_ptr<PanelBase> placeholder (const PanelArgs& args)
{
    return std::make_unique<PlaceholderPanel> (args);
}

struct Row
{
    const char* code;
    PanelFactory factory;
    LiveFeed feed;
};

// One row per module kind. A kind's real panel replaces its placeholder here,
// with the feed that carries its module's display values.
const std::array<Row, 21> registry { {
    { "midi", placeholder, nullptr },
    { "osc", placeholder, nullptr },
    { "env", ThrusterArrayPanel::create, ThrusterArrayPanel::feed },
    { "lpg", IrisGatePanel::create, IrisGatePanel::feed },
    { "dly", TimeRiftPanel::create, TimeRiftPanel::feed },
    { "rev", VoidChamberPanel::create, VoidChamberPanel::feed },
    { "sou", placeholder, nullptr },
    { "seq", placeholder, nullptr },
    { "kbd", placeholder, nullptr },
    { "mix", ConfluxPanel::create, ConfluxPanel::feed },
    { "rtr", placeholder, nullptr },
    { "loop", placeholder, nullptr },
    { "tws", placeholder, nullptr },
    { "shf", placeholder, nullptr },
    { "flt", placeholder, nullptr },
    { "pen", PulsarPanel::create, PulsarPanel::feed },
    { "mm", BulkheadPanel::create, BulkheadPanel::feed },
    { "prg", placeholder, nullptr },
    { "rot", placeholder, nullptr },
    { "spc", placeholder, nullptr },
    { "out", placeholder, nullptr },
} };

const Row* rowFor (const juce::String& kindCode)
{
    for (const auto& row : registry)
        if (kindCode == row.code)
            return &row;
    return nullptr;
}
} // namespace

PanelFactory panelFactoryFor (const juce::String& kindCode)
{
    const auto* row = rowFor (kindCode);
    return row != nullptr ? row->factory : nullptr;
}

LiveFeed liveFeedFor (const juce::String& kindCode)
{
    const auto* row = rowFor (kindCode);
    return row != nullptr ? row->feed : nullptr;
}

std::unique_ptr<PanelBase> createPanel (const PanelArgs& args)
{
    if (auto factory = panelFactoryFor (args.kindCode))
        return factory (args);
    return nullptr;
}

} // namespace velunk
