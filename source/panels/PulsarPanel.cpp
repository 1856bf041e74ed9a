/*
 * Lays out the clock face from tables: three sections holding knobs, two mode boxes, a RUN toggle,
 * input and output jacks and four lamps. The constructor hands the tables and the lamps to the
 * builder. feed copies the module's lamp levels onto the Leds on each call.
 */
#include "panels/PulsarPanel.h"

#include "frame/ModuleKinds.h"
#include "frame/Ports.h"

namespace velunk
{

namespace
{
constexpr const ModuleKind& pulsar = kinds::get ("pen");
namespace in = ports::pen::in;
namespace out = ports::pen::out;

const PanelPiece pieces[] = {
    piece::knob (".rate", "RATE", 14, 58, 62, 86),
    piece::knob (".swing", "SWING", 80, 60, 56, 82),
    piece::knob (".divA", "DIV A", 14, 210, 56, 80),
    piece::knob (".divB", "DIV B", 74, 210, 56, 80),
    piece::knob (".limit", "LIMIT", 116, 314, 58, 78),
    piece::knob (".density", "DENSITY", 140, 60, 56, 82),
    piece::modeBox (".rule", "UP|DOWN|UP/DOWN|RANDOM|DRUNK", 14, 326, 94, 22),
    piece::modeBox (".set", "ALL|ODD|EVEN|PRIME|TRIPLET|FIB|POW2", 134, 226, 62, 20),
    piece::toggle (".run", "RUN", 202, 64, 44, 22),
    piece::input (in::clkIn, "CLK", 202, 94),
    piece::input (in::ratIn, "RAT IN", 182, 320),
    piece::output (out::tick, "TICK", 240, 94),
    piece::output (out::tock, "TOCK", 240, 140),
    piece::output (out::divA, "DIV A", 202, 210),
    piece::output (out::divB, "DIV B", 242, 210),
    piece::output (out::ratchet, "RATCHET", 222, 320),
    piece::lamp (0, 206, 146, 22, 22),
    piece::lamp (1, 206, 254, 22, 22),
    piece::lamp (2, 246, 254, 22, 22),
    piece::lamp (3, 258, 326, 22, 22),
};

const PanelSection sections[] = {
    { 8, 46, 284, 148, "PENDULUM" },
    { 8, 200, 284, 100, "DIVIDERS" },
    { 8, 306, 284, 104, "RATCHET" },
};

// Each legend sits 12 px above its mode box: RULE at 314 over the box at 326, SET at 214 over 226.
const PanelLegend legends[] = {
    { "RULE", 14, 314, 94, 9, 7.0f, juce::Justification::centredLeft },
    { "SET", 134, 214, 62, 9, 7.0f, juce::Justification::centredLeft },
};
} // namespace

PulsarPanel::PulsarPanel (juce::AudioProcessorValueTreeState& state, PanelHost& host, int moduleIndex,
                          const juce::String& key, const juce::String& headerTag)
    : TablePanel (pulsar, headerTag, state, host, moduleIndex, key)
{
    // The table lights lamps 0 to 3 and the list below gives four Leds, so any other lamp count
    // stops the build until both are changed.
    static_assert (Pulsar::numLamps == 4, "the table lights four lamps");
    showBrand = false;
    builder.add (pieces, { &lamps[0], &lamps[1], &lamps[2], &lamps[3] });
    showSections (sections);
    showLegends (legends);
}

PulsarPanel::~PulsarPanel() = default;

void PulsarPanel::feed (PanelBase& panel, const Module& module)
{
    feedAs<PulsarPanel, Pulsar> (panel, module,
                                 [] (PulsarPanel& p, const Pulsar& m)
                                 {
                                     // Copies each lamp level into the Led at the same index.
                                     for (int i = 0; i < Pulsar::numLamps; ++i)
                                         p.lamps[i].setLevel (m.lamps[i].load());
                                 });
}

} // namespace velunk
