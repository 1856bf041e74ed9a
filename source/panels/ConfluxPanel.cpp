/*
 * Lays out the six-channel mixer's face from tables: module-wide preamp and master knobs, a
 * channel row repeated six times with a lamp each, then the pan inputs, the outputs and the two
 * output lamps. Feeding reads the module's lamp array, whose first six entries belong to the
 * channels and the next two to the left and right outputs.
 */
#include "panels/ConfluxPanel.h"

#include "frame/ModuleKinds.h"
#include "frame/Ports.h"

namespace velunk
{

namespace
{
constexpr const ModuleKind& conflux = kinds::get ("mix");
namespace in = ports::mix::in;
namespace out = ports::mix::out;

// Module-wide: the preamp works on channel 1 alone.
const PanelPiece mainKnobs[] = {
    piece::knob (".gain", "PREAMP", 232, 48, 52, 60),
    // Its scale starts below the MAIN OUT frame, not on it.
    piece::knob (".master", "MASTER", 190, 374, 56, 56),
};

// Channel 1's row; the others follow it down. Input jacks carry the bare
// channel number.
const PanelPiece channel[] = {
    piece::knob ("#.level", "LEVEL", 52, 46, 52, 56),
    piece::knob ("#.pan", "PAN", 108, 48, 48, 52),
    piece::input (in::in1, "#", 12, 54),
    piece::lamp (0, 162, 56, 20, 20),
};
// Six copies at 52-pixel steps, so channel 6's level knob spans y 46 + 260 = 306 to 362, just
// inside the INPUTS frame that ends at 364.
constexpr PanelRepeat channels { Conflux::numChannels, 0, 52 };

// Lamps 0 and 1 of this table: the left and the right output.
const PanelPiece outputs[] = {
    piece::input (in::panCv1, "PAN 1", 190, 54), piece::input (in::panCv2, "PAN 2", 190, 100),
    piece::output (out::outL, "L", 20, 384),     piece::output (out::outR, "R", 60, 384),
    piece::output (out::env, "ENV", 238, 118),   piece::lamp (0, 104, 388, 20, 20),
    piece::lamp (1, 128, 388, 20, 20),
};

const PanelSection sections[] = {
    { 8, 40, 284, 324, "INPUTS" },
    { 8, 372, 284, 56, "MAIN OUT" },
};

const PanelLegend legends[] = {
    { "PAN CV 1-2", 186, 44, 80, 8, 7.0f, juce::Justification::centredLeft },
    { "CH 1 GAIN", 232, 110, 60, 8, 7.0f, juce::Justification::centred },
};
} // namespace

ConfluxPanel::ConfluxPanel (juce::AudioProcessorValueTreeState& state, PanelHost& host, int moduleIndex,
                            const juce::String& key, const juce::String& headerTag)
    : TablePanel (conflux, headerTag, state, host, moduleIndex, key)
{
    // The six lamp pointers below and the six-row layout both depend on this count; a different
    // count breaks the binding.
    static_assert (Conflux::numChannels == 6, "six channel rows");
    showBrand = false;
    builder.add (mainKnobs);
    // Each copy of the row binds its lamp 0 to the next entry of this list, so channelLamps[0]
    // lights for channel 1.
    builder.add (channel,
                 { &channelLamps[0], &channelLamps[1], &channelLamps[2], &channelLamps[3], &channelLamps[4],
                   &channelLamps[5] },
                 channels);
    // In this table lamp 0 is bound to leftLamp and lamp 1 to rightLamp, in list order.
    builder.add (outputs, { &leftLamp, &rightLamp });
    showSections (sections);
    showLegends (legends);
}

ConfluxPanel::~ConfluxPanel() = default;

void ConfluxPanel::feed (PanelBase& panel, const Module& module)
{
    feedAs<ConfluxPanel, Conflux> (panel, module,
                                   [] (ConfluxPanel& p, const Conflux& m)
                                   {
                                       // Channel lamps take lamp entries 0 to 5 of the module, one
                                       // per channel in order.
                                       for (int c = 0; c < Conflux::numChannels; ++c)
                                           p.channelLamps[c].setLevel (m.lamps[(size_t) c].load());
                                       // Entry numChannels (6) is the left output and 7 the right,
                                       // so the module's lamp array must hold at least eight
                                       // entries.
                                       p.leftLamp.setLevel (m.lamps[Conflux::numChannels].load());
                                       p.rightLamp.setLevel (m.lamps[Conflux::numChannels + 1].load());
                                   });
}

} // namespace velunk
