#include "panels/SpectraPanel.h"

#include "frame/ModuleKinds.h"
#include "frame/Ports.h"
#include "look/Palette.h"
#include "look/UiHelpers.h"
#include "panels/LiveSetters.h"

#include <cmath>

namespace velunk
{

namespace
{
constexpr const ModuleKind& spectra = kinds::get ("spc");
namespace in = ports::spc::in;
namespace out = ports::spc::out;

// Band i's column: lamp, fader and legend share the centre line 32 + 35 i.
constexpr int bandPitch = 35;

const PanelPiece knobs[] = {
    piece::knob (".q", "Q", 18, 268, 58, 76),
    piece::knob (".response", "RESPONSE", 84, 268, 66, 76),
    piece::knob (".tilt", "TILT", 158, 268, 58, 76),
    piece::knob (".level", "LEVEL", 224, 268, 58, 76),
};

// Stamped once a band: its fader, then its lamp.
const PanelPiece band[] = {
    piece::fader (".b#", 18, 84, 28, 150),
    piece::lamp (0, 21, 58, 22, 22),
};

const PanelPiece jacks[] = {
    piece::input (in::in, "IN", 310, 268),       piece::input (in::mod, "MOD", 350, 268),
    piece::input (in::tiltCv, "TILT", 390, 268), piece::output (out::odd, "ODD", 310, 318),
    piece::output (out::even, "EVEN", 350, 318), piece::output (out::all, "ALL", 390, 318),
};

const PanelSection sections[] = {
    { 8, 46, 584, 200, "16 BAND FILTER BANK" },
    { 8, 256, 284, 100, "RESPONSE" },
    { 300, 256, 292, 100, "SIGNAL" },
};
} // namespace

juce::String SpectraPanel::bandLegend (float f)
{
    if (f < 1000.0f)
        return juce::String (std::lround (f));

    // The quotient in single precision, the tenths in double: 2350 Hz gives
    // 2.3499999 kHz, which reads 2.3k (single-precision tenths would round
    // that quotient up to 2.4k).
    const float khz = f / 1000.0f;
    const auto tenths = (long long) ((double) khz * 10.0 + 0.5);
    return juce::String (tenths / 10) + "." + juce::String (tenths % 10) + "k";
}

SpectraPanel::SpectraPanel (juce::AudioProcessorValueTreeState& parameters, PanelHost& host, int graphIndex,
                            const juce::String& key, const juce::String& headerTag)
    : TablePanel (spectra, headerTag, parameters, host, graphIndex, key)
{
    showBrand = false;
    builder.add (knobs);
    builder.add (band, bandLamps, { numBands, bandPitch, 0 });
    builder.add (jacks);
    showSections (sections);
}

SpectraPanel::~SpectraPanel() = default;

void SpectraPanel::paintPanel (juce::Graphics& g)
{
    TablePanel::paintPanel (g);

    // The legends read the module's own centres, the same on every Spectra.
    g.setColour (colours::textDim);
    g.setFont (uiFont (6.5f));
    const auto& centres = Spectra::centres();
    for (size_t i = 0; i < centres.size(); ++i)
        g.drawText (bandLegend (centres[i]), 14 + bandPitch * (int) i, 236, 36, 8, juce::Justification::centred, true);
}

void SpectraPanel::setBandLevel (int band, float level)
{
    live::setLamp (bandLamps, band, level);
}

void SpectraPanel::feed (PanelBase& panel, const Module& module)
{
    feedAs<SpectraPanel, Spectra> (panel, module,
                                   [] (SpectraPanel& p, const Spectra& m)
                                   {
                                       for (int b = 0; b < numBands; ++b)
                                           p.setBandLevel (b,
                                                           m.bandLevels[(size_t) b].load (std::memory_order_relaxed));
                                   });
}

} // namespace velunk
