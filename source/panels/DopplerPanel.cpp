/*
 * Builds the frequency shifter's face: one large SHIFT knob fills the upper box, and the SIGNAL
 * box holds MIX, two inputs, three outputs and one lamp, with a legend over the outputs. Feeding
 * copies the module's atomic lamp level into the panel's led.
 */
#include "panels/DopplerPanel.h"

#include "frame/ModuleKinds.h"
#include "frame/Ports.h"
#include "modules/Doppler.h"

namespace velunk
{

namespace
{
constexpr const ModuleKind& doppler = kinds::get ("shf");
namespace in = ports::shf::in;
namespace out = ports::shf::out;

const PanelPiece controls[] = {
    piece::knob (".shift", "SHIFT", 50, 70, 200, 190),
    piece::knob (".mix", "MIX", 24, 292, 70, 90),
    piece::input (in::in, "IN", 120, 300),
    piece::input (in::cv, "CV", 160, 300),
    piece::output (out::up, "UP", 120, 372),
    piece::output (out::down, "DOWN", 164, 372),
    piece::output (out::ring, "RING", 208, 372),
    piece::lamp (0, 250, 306, 24, 24),
};

const PanelSection sections[] = {
    { 8, 46, 284, 232, "SHIFT  (HZ, ALL PARTIALS)" },
    { 8, 286, 284, 142, "SIGNAL" },
};

// Placed at y 360, above the output row at y 372; its 130-pixel width spans the UP, DOWN and RING
// jacks.
const PanelLegend legends[] = { { "SSB OUT", 124, 360, 130, 9, 7.5f, juce::Justification::centredLeft } };
} // namespace

DopplerPanel::DopplerPanel (juce::AudioProcessorValueTreeState& state, PanelHost& host, int moduleIndex,
                            const juce::String& key, const juce::String& headerTag)
    : TablePanel (doppler, headerTag, state, host, moduleIndex, key)
{
    showBrand = false;
    builder.add (controls, { &led });
    showSections (sections);
    showLegends (legends);
}

DopplerPanel::~DopplerPanel() = default;

void DopplerPanel::feed (PanelBase& panel, const Module& module)
{
    // The lamp shows the shifted signal before the mix, so it lights even at
    // the dry end of MIX.
    feedAs<DopplerPanel, Doppler> (panel, module,
                                   [] (DopplerPanel& p, const Doppler& m) { p.led.setLevel (m.lamp.load()); });
}

} // namespace velunk
