#include "panels/EnvelopeAndGatePanels.h"

#include "modules/IrisGate.h"
#include "modules/ThrusterArray.h"

namespace velunk
{

using namespace table;

namespace
{
constexpr int stripPitch = 96;

const Section channelSections[] = {
    { { 8, 46, 284, 92 }, "CH 1" },
    { { 8, 142, 284, 92 }, "CH 2" },
    { { 8, 238, 284, 92 }, "CH 3" },
    { { 8, 334, 284, 92 }, "CH 4" },
};

// Channel 1's strip; the others follow it down.
const Row thrusterStrip[] = {
    knob (".attack", "ATTACK", { 64, 54, 56, 80 }),
    knob (".decay", "DECAY", { 122, 54, 56, 80 }),
    box (".mode", { 182, 86, 64, 20 }),
    hold ("PULSE", { 16, 56, 46, 20 }),
    input (ports::env::in::trig1, "TRIG", 14, 84),
    output (ports::env::out::env1, "OUT", 248, 84),
    lamp (0, { 261, 51, 24, 24 }),
};

const Group thrusterGroups[] = {
    { list (thrusterStrip), { 4, stripPitch, 1, 1, 1, true } },
};

const PanelTable thrusterTable { list (thrusterGroups), list (channelSections), {}, true };

const Row irisStrip[] = {
    knob (".level", "LEVEL", { 96, 52, 64, 84 }),
    box (".mode", { 166, 86, 76, 20 }),
    input (ports::lpg::in::in1, "IN", 14, 82),
    input (ports::lpg::in::cv1, "CV", 52, 82),
    output (ports::lpg::out::out1, "OUT", 248, 82),
    lamp (0, { 261, 51, 24, 24 }),
};

const Group irisGroups[] = {
    { list (irisStrip), { 4, stripPitch, 1, 1, 1, true } },
};

const PanelTable irisTable { list (irisGroups), list (channelSections), {}, true };
} // namespace

ThrusterArrayPanel::ThrusterArrayPanel (const PanelArgs& args)
    : TablePanel (args, thrusterTable)
{
    // The buttons are the strips' only non-parameter controls, one per
    // channel in strip order. A button going away while held reports its
    // release, so a closed panel leaves no gate open.
    auto& module = static_cast<ThrusterArray&> (args.module);
    for (size_t channel = 0; channel < parts.holds.size(); ++channel)
        parts.holds[channel]->onHold = [&gate = module.manualGate[channel]] (bool down) { gate.store (down); };
}

ThrusterArrayPanel::~ThrusterArrayPanel() = default;

std::unique_ptr<PanelBase> createThrusterArrayPanel (const PanelArgs& args)
{
    return std::make_unique<ThrusterArrayPanel> (args);
}

void feedThrusterArrayPanel (PanelBase& panel, const Module& module)
{
    feedLamps (panel, static_cast<const ThrusterArray&> (module).lamps);
}

std::unique_ptr<PanelBase> createIrisGatePanel (const PanelArgs& args)
{
    return std::make_unique<TablePanel> (args, irisTable);
}

void feedIrisGatePanel (PanelBase& panel, const Module& module)
{
    feedLamps (panel, static_cast<const IrisGate&> (module).lamps);
}

} // namespace velunk
