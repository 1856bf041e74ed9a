#include "panels/ConfluxPanel.h"

#include "modules/Conflux.h"

namespace velunk
{

using namespace table;

namespace
{
// The module-wide knobs first; the preamp works on channel 1 alone.
const Row masterKnobs[] = {
    knob (".gain", "PREAMP", { 232, 48, 52, 60 }),
    knob (".master", "MASTER", { 190, 370, 56, 60 }),
};

// Channel 1's row; the others follow it down. The input jack shows the bare
// channel number.
const Row channel[] = {
    knob (".level", "LEVEL", { 52, 46, 52, 56 }),
    knob (".pan", "PAN", { 108, 48, 48, 52 }),
    input (ports::mix::in::in1, nullptr, 12, 54),
    lamp (0, { 162, 56, 20, 20 }),
};

// Lamps 6 and 7 show the left and right outputs.
const Row outputs[] = {
    input (ports::mix::in::panCv1, "PAN 1", 190, 54),
    input (ports::mix::in::panCv2, "PAN 2", 190, 100),
    output (ports::mix::out::outL, "L", 20, 384),
    output (ports::mix::out::outR, "R", 60, 384),
    output (ports::mix::out::env, "ENV", 238, 118),
    lamp (Conflux::numChannels, { 104, 388, 20, 20 }),
    lamp (Conflux::numChannels + 1, { 128, 388, 20, 20 }),
};

const Group groups[] = {
    { list (masterKnobs), {} },
    { list (channel), { Conflux::numChannels, 52, 1, 0, 1, true } },
    { list (outputs), {} },
};

const Section sections[] = {
    { { 8, 40, 284, 324 }, "INPUTS" },
    { { 8, 372, 284, 56 }, "MAIN OUT" },
};

const Legend legends[] = {
    { "PAN CV 1-2", { 186, 44, 80, 8 }, 7.0f, juce::Justification::centredLeft },
    { "CH 1 GAIN", { 232, 110, 60, 8 }, 7.0f, juce::Justification::centred },
};

const PanelTable confluxTable { list (groups), list (sections), list (legends), false };
} // namespace

std::unique_ptr<PanelBase> createConfluxPanel (const PanelArgs& args)
{
    return std::make_unique<TablePanel> (args, confluxTable);
}

void feedConfluxPanel (PanelBase& panel, const Module& module)
{
    feedLamps (panel, static_cast<const Conflux&> (module).lamps);
}

} // namespace velunk
