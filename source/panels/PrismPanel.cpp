/*
 * Lays out the triple filter face from a table. One strip of four knobs, three jacks and a lamp is
 * stamped per channel, each with its own section box and legend. feed copies each channel's lamp
 * level onto its Led.
 */
#include "panels/PrismPanel.h"

#include "frame/ModuleKinds.h"
#include "frame/Ports.h"

namespace velunk
{

namespace
{
constexpr const ModuleKind& prism = kinds::get ("flt");
namespace in = ports::flt::in;
namespace out = ports::flt::out;

// Channel 1's strip; the others stand 124 px below each other.
const PanelPiece strip[] = {
    piece::knob ("#.freq", "FREQ", 12, 52, 62, 84),  piece::knob ("#.q", "Q", 78, 56, 52, 76),
    piece::knob ("#.lev", "LEVEL", 134, 56, 52, 76), piece::knob ("#.morph", "MORPH", 190, 56, 52, 76),
    piece::input (in::in1, "IN", 252, 48),           piece::input (in::cv1, "CV", 252, 88),
    piece::output (out::out1, "OUT", 252, 128),      piece::lamp (0, 226, 136, 22, 22),
};
// Each copy moves 0 px across and 124 px down; sections and legends take the same repeat, so every
// channel gets its box and LP - BP - HP legend.
constexpr PanelRepeat channels { Prism::numChannels, 0, 124 };

const PanelSection sections[] = { { 8, 46, 284, 120, "CH #" } };

const PanelLegend legends[] = { { "LP - BP - HP", 190, 134, 60, 8, 7.0f, juce::Justification::centred } };
} // namespace

PrismPanel::PrismPanel (juce::AudioProcessorValueTreeState& state, PanelHost& host, int moduleIndex,
                        const juce::String& key, const juce::String& headerTag)
    : TablePanel (prism, headerTag, state, host, moduleIndex, key)
{
    showBrand = false;
    // The three Leds are handed over in channel order for the strip's lamp.
    builder.add (strip, { &leds[0], &leds[1], &leds[2] }, channels);
    showSections (sections, channels);
    showLegends (legends, channels);
}

PrismPanel::~PrismPanel() = default;

void PrismPanel::feed (PanelBase& panel, const Module& module)
{
    feedAs<PrismPanel, Prism> (panel, module,
                               [] (PrismPanel& p, const Prism& m)
                               {
                                   // Each feed loads every channel's lamp level afresh.
                                   for (int c = 0; c < Prism::numChannels; ++c)
                                       p.leds[c].setLevel (m.lamps[c].load());
                               });
}

} // namespace velunk
