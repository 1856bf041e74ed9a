#include "panels/PulsarPanel.h"

#include "modules/Pulsar.h"

namespace velunk
{

using namespace table;

namespace
{
// Lamps 0 to 3 show tick, divider A, divider B and ratchet; TOCK has none.
const Row rows[] = {
    knob (".rate", "RATE", { 14, 58, 62, 86 }),
    knob (".swing", "SWING", { 80, 60, 56, 82 }),
    knob (".divA", "DIV A", { 14, 210, 56, 80 }),
    knob (".divB", "DIV B", { 74, 210, 56, 80 }),
    knob (".limit", "LIMIT", { 116, 314, 58, 78 }),
    knob (".density", "DENSITY", { 140, 60, 56, 82 }),
    box (".rule", { 14, 326, 94, 22 }),
    box (".set", { 134, 226, 62, 20 }),
    toggle (".run", "RUN", { 202, 64, 44, 22 }),
    input (ports::pen::in::clkIn, "CLK", 202, 94),
    input (ports::pen::in::ratIn, "RAT IN", 182, 320),
    output (ports::pen::out::tick, "TICK", 240, 94),
    output (ports::pen::out::tock, "TOCK", 240, 140),
    output (ports::pen::out::divA, "DIV A", 202, 210),
    output (ports::pen::out::divB, "DIV B", 242, 210),
    output (ports::pen::out::ratchet, "RATCHET", 222, 320),
    lamp (0, { 206, 146, 22, 22 }),
    lamp (1, { 206, 254, 22, 22 }),
    lamp (2, { 246, 254, 22, 22 }),
    lamp (3, { 258, 326, 22, 22 }),
};

const Group groups[] = { { list (rows), {} } };

const Section sections[] = {
    { { 8, 46, 284, 148 }, "PENDULUM" },
    { { 8, 200, 284, 100 }, "DIVIDERS" },
    { { 8, 306, 284, 104 }, "RATCHET" },
};

const Legend legends[] = {
    { "RULE", { 14, 314, 94, 9 }, 7.0f, juce::Justification::centredLeft },
    { "SET", { 134, 214, 62, 9 }, 7.0f, juce::Justification::centredLeft },
};

const PanelTable pulsarTable { list (groups), list (sections), list (legends), false };
} // namespace

std::unique_ptr<PanelBase> createPulsarPanel (const PanelArgs& args)
{
    return std::make_unique<TablePanel> (args, pulsarTable);
}

void feedPulsarPanel (PanelBase& panel, const Module& module)
{
    feedLamps (panel, static_cast<const Pulsar&> (module).lamps);
}

} // namespace velunk
