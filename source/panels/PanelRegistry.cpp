/*
 * Maps each module kind code to the function that builds its panel and the function that feeds it
 * display values. A fixed table holds one row per code, and rowFor finds a row by linear search.
 * panelFactoryFor, liveFeedFor and createPanel all go through rowFor, and each returns null for a
 * code that no row names.
 */
#include "panels/PanelRegistry.h"

#include "panels/BridgePanel.h"
#include "panels/BulkheadPanel.h"
#include "panels/ConfluxPanel.h"
#include "panels/ContactPlatePanel.h"
#include "panels/DelayAndReverbPanels.h"
#include "panels/DopplerPanel.h"
#include "panels/EnvelopeAndGatePanels.h"
#include "panels/FlightComputerPanel.h"
#include "panels/FlightPathPanel.h"
#include "panels/MemoryCorePanel.h"
#include "panels/OrbitPanel.h"
#include "panels/OscillatorPanels.h"
#include "panels/PrismPanel.h"
#include "panels/PulsarPanel.h"
#include "panels/SpectraPanel.h"
#include "panels/TranslatorPanel.h"
#include "panels/UncertaintyDrivePanel.h"
#include "panels/VectorFieldPanel.h"

#include <array>

namespace velunk
{

namespace
{
// One registry row: a kind code with its panel factory and live feed. Rows mix the generic
// makePanel templates with panel-specific create functions.
struct Row
{
    const char* code;
    PanelFactory factory;
    LiveFeed feed;
};

// One row per module kind: its panel, and the feed that carries its
// module's display values.
const std::array<Row, 21> registry { {
    { "midi", TranslatorPanel::create, TranslatorPanel::feed },
    { "osc", makePanel<WaveformReactorPanel>, WaveformReactorPanel::feed },
    { "env", ThrusterArrayPanel::create, ThrusterArrayPanel::feed },
    { "lpg", makePanel<IrisGatePanel>, IrisGatePanel::feed },
    { "dly", makePanel<TimeRiftPanel>, TimeRiftPanel::feed },
    { "rev", makePanel<VoidChamberPanel>, VoidChamberPanel::feed },
    { "sou", makePanel<UncertaintyDrivePanel>, UncertaintyDrivePanel::feed },
    { "seq", makePanel<FlightPathPanel>, FlightPathPanel::feed },
    { "kbd", makePanelOn<ContactPlatePanel, ContactPlate>, ContactPlatePanel::feed },
    { "mix", makePanel<ConfluxPanel>, ConfluxPanel::feed },
    { "rtr", makePanel<VectorFieldPanel>, VectorFieldPanel::feed },
    { "loop", makePanelOn<MemoryCorePanel, MemoryCore>, MemoryCorePanel::feed },
    { "tws", makePanel<WarpCorePanel>, WarpCorePanel::feed },
    { "shf", makePanel<DopplerPanel>, DopplerPanel::feed },
    { "flt", makePanel<PrismPanel>, PrismPanel::feed },
    { "pen", makePanel<PulsarPanel>, PulsarPanel::feed },
    { "mm", makePanel<BulkheadPanel>, BulkheadPanel::feed },
    { "prg", FlightComputerPanel::create, FlightComputerPanel::feed },
    { "rot", makePanel<OrbitPanel>, OrbitPanel::feed },
    { "spc", makePanel<SpectraPanel>, SpectraPanel::feed },
    { "out", BridgePanel::create, BridgePanel::feed },
} };

// Compares the code with each row in table order and returns the first match, so a later row with
// a duplicated code is never reached. The returned pointer refers into the static table and stays
// valid.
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
    // An unknown code yields a null factory rather than a fallback panel.
    return row != nullptr ? row->factory : nullptr;
}

LiveFeed liveFeedFor (const juce::String& kindCode)
{
    const auto* row = rowFor (kindCode);
    return row != nullptr ? row->feed : nullptr;
}

std::unique_ptr<PanelBase> createPanel (const PanelArgs& args)
{
    // Even a found factory may return null, as makePanelOn does when the module is not of its
    // class.
    if (auto factory = panelFactoryFor (args.kindCode))
        return factory (args);
    return nullptr;
}

} // namespace velunk
