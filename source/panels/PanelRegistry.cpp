#include "panels/PanelRegistry.h"

#include "panels/BridgePanel.h"
#include "panels/DopplerPanel.h"
#include "panels/OscillatorPanels.h"
#include "panels/PlaceholderPanel.h"
#include "panels/PrismPanel.h"
#include "panels/TranslatorPanel.h"
#include "panels/UncertaintyDrivePanel.h"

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
    { "midi", TranslatorPanel::create, TranslatorPanel::feed },
    { "osc", makePanel<WaveformReactorPanel>, WaveformReactorPanel::feed },
    { "env", placeholder, nullptr },
    { "lpg", placeholder, nullptr },
    { "dly", placeholder, nullptr },
    { "rev", placeholder, nullptr },
    { "sou", makePanel<UncertaintyDrivePanel>, UncertaintyDrivePanel::feed },
    { "seq", placeholder, nullptr },
    { "kbd", placeholder, nullptr },
    { "mix", placeholder, nullptr },
    { "rtr", placeholder, nullptr },
    { "loop", placeholder, nullptr },
    { "tws", makePanel<WarpCorePanel>, WarpCorePanel::feed },
    { "shf", makePanel<DopplerPanel>, DopplerPanel::feed },
    { "flt", makePanel<PrismPanel>, PrismPanel::feed },
    { "pen", placeholder, nullptr },
    { "mm", placeholder, nullptr },
    { "prg", placeholder, nullptr },
    { "rot", placeholder, nullptr },
    { "spc", placeholder, nullptr },
    { "out", BridgePanel::create, BridgePanel::feed },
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
