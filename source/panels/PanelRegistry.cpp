#include "panels/PanelRegistry.h"

#include "panels/PlaceholderPanel.h"

#include <array>
#include <utility>

namespace velunk
{

namespace
{
std::unique_ptr<PanelBase> placeholder (const PanelArgs& args)
{
    return std::make_unique<PlaceholderPanel> (args);
}

// One row per module kind. A kind's real panel replaces its placeholder here.
const std::array<std::pair<const char*, PanelFactory>, 21> registry { {
    { "midi", placeholder },
    { "osc", placeholder },
    { "env", placeholder },
    { "lpg", placeholder },
    { "dly", placeholder },
    { "rev", placeholder },
    { "sou", placeholder },
    { "seq", placeholder },
    { "kbd", placeholder },
    { "mix", placeholder },
    { "rtr", placeholder },
    { "loop", placeholder },
    { "tws", placeholder },
    { "shf", placeholder },
    { "flt", placeholder },
    { "pen", placeholder },
    { "mm", placeholder },
    { "prg", placeholder },
    { "rot", placeholder },
    { "spc", placeholder },
    { "out", placeholder },
} };
} // namespace

PanelFactory panelFactoryFor (const juce::String& kindCode)
{
    for (const auto& [code, factory] : registry)
        if (kindCode == code)
            return factory;
    return nullptr;
}

std::unique_ptr<PanelBase> createPanel (const PanelArgs& args)
{
    if (auto factory = panelFactoryFor (args.kindCode))
        return factory (args);
    return nullptr;
}

} // namespace velunk
