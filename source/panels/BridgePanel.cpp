/*
 * Builds the output module's face from tables: a channel row repeated four times down the plate, a
 * master row with two lamps, two framed sections and the L and R legends under those lamps.
 * Feeding copies the module's left and right meter levels into meterL and meterR on each call.
 */
#include "panels/BridgePanel.h"

#include "frame/ModuleKinds.h"
#include "frame/Ports.h"
#include "modules/Bridge.h"

namespace velunk
{

namespace
{
// The single kind entry every output panel is built from.
constexpr const ModuleKind& bridge = kinds::get ("out");

// The output's parameters carry the channel after the suffix ("out.lev1").
const PanelPiece channelRow[] = {
    piece::knob (".lev#", "LEVEL", 56, 60, 60, 68),
    piece::knob (".pan#", "PAN", 122, 64, 54, 62),
    piece::input (ports::out::in::in1, "#", 14, 70),
};
// Four copies of channelRow, each 72 pixels below the last, so channel 4's level knob sits at y 60
// + 216 = 276, inside the INPUTS frame that runs from y 46 to 350.
constexpr PanelRepeat channels { 4, 0, 72 };

const PanelPiece outputRow[] = {
    piece::knob (".master", "MASTER", 106, 364, 68, 62),
    piece::lamp (0, 17, 369, 24, 24),
    piece::lamp (1, 41, 369, 24, 24),
};

const PanelSection sections[] = {
    { 8, 46, 284, 304, "INPUTS" },
    { 8, 358, 284, 70, "OUTPUT" },
};

const PanelLegend legends[] = {
    { "L", 22, 390, 14, 9, 7.5f, juce::Justification::centred },
    { "R", 46, 390, 14, 9, 7.5f, juce::Justification::centred },
};
} // namespace

// The header tag is empty and the key is that of instance 0, since only one output module exists.
BridgePanel::BridgePanel (juce::AudioProcessorValueTreeState& state, PanelHost& host, int moduleIndex)
    : TablePanel (bridge, {}, state, host, moduleIndex, kinds::moduleKey (bridge, 0))
{
    // The lamp list binds outputRow's lamp 0 to meterL and lamp 1 to meterR, in list order.
    showBrand = false;
    builder.add (channelRow, {}, channels);
    builder.add (outputRow, { &meterL, &meterR });
    showSections (sections);
    showLegends (legends);
}

BridgePanel::~BridgePanel() = default;

std::unique_ptr<PanelBase> BridgePanel::create (const PanelArgs& args)
{
    return std::make_unique<BridgePanel> (args.parameters, args.host, args.graphIndex);
}

void BridgePanel::feed (PanelBase& panel, const Module& module)
{
    // The lambda gets the panel and module as BridgePanel and Bridge, and reads each meter with
    // load() before handing it to its lamp.
    feedAs<BridgePanel, Bridge> (panel, module,
                                 [] (BridgePanel& p, const Bridge& m)
                                 {
                                     p.meterL.setLevel (m.meterL.load());
                                     p.meterR.setLevel (m.meterR.load());
                                 });
}

} // namespace velunk
