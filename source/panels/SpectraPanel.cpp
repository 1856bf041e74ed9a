#include "panels/SpectraPanel.h"

#include "frame/ModuleKinds.h"
#include "frame/Ports.h"
#include "look/UiHelpers.h"
#include "panels/LiveSetters.h"

#include <cmath>

namespace velunk
{

namespace
{
constexpr const char* code = "spc";
const ModuleKind& kind = kinds::get (code);

// Band i's column: lamp, slider and legend share the centre line 32 + 35 i.
constexpr int bandPitch = 35;

const std::vector<SectionRow> sections {
    { { 8, 46, 584, 200 }, "16 BAND FILTER BANK" },
    { { 8, 256, 284, 100 }, "RESPONSE" },
    { { 300, 256, 292, 100 }, "SIGNAL" },
};

std::vector<WidgetRow> table (SpectraPanel& panel)
{
    namespace in = ports::spc::in;
    namespace out = ports::spc::out;
    std::vector<WidgetRow> t {
        rows::knob (".q", "Q", { 18, 268, 58, 76 }),
        rows::knob (".response", "RESPONSE", { 84, 268, 66, 76 }),
        rows::knob (".tilt", "TILT", { 158, 268, 58, 76 }),
        rows::knob (".level", "LEVEL", { 224, 268, 58, 76 }),
    };
    for (size_t i = 0; i < SpectraPanel::numBands; ++i)
    {
        const int x = bandPitch * (int) i;
        t.push_back (rows::placed (*panel.bandSliders[i], { 18 + x, 84, 28, 150 }));
        t.push_back (rows::placed (panel.bandLamps[i], { 21 + x, 58, 22, 22 }));
    }
    for (const auto& jack : { rows::input (in::in, "IN", { 310, 268 }),
                              rows::input (in::mod, "MOD", { 350, 268 }),
                              rows::input (in::tiltCv, "TILT", { 390, 268 }),
                              rows::output (out::odd, "ODD", { 310, 318 }),
                              rows::output (out::even, "EVEN", { 350, 318 }),
                              rows::output (out::all, "ALL", { 390, 318 }) })
        t.push_back (jack);
    return t;
}

std::vector<LegendRow> bandLegends()
{
    std::vector<LegendRow> legends;
    const auto& centres = Spectra::centres();
    for (size_t i = 0; i < centres.size(); ++i)
        legends.push_back ({ { 14 + bandPitch * (int) i, 236, 36, 8 }, SpectraPanel::bandLegend (centres[i]), 6.5f });
    return legends;
}
} // namespace

BandSlider::BandSlider (juce::AudioProcessorValueTreeState& apvts, const juce::String& id)
    : juce::Slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox), paramId (id)
{
    setPopupDisplayEnabled (true, false, nullptr, 2000);
    if (apvts.getParameter (paramId) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (apvts, paramId, *this);
}

BandSlider::~BandSlider() = default;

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

SpectraPanel::SpectraPanel (juce::AudioProcessorValueTreeState& parameters, CableHost& host, int graphIndex,
                            const juce::String& key, const juce::String& headerTag)
    : PanelBase (kind.title, kind.subtitle, headerTag),
      widgets (*this, parameters, host, code, graphIndex, key)
{
    showBrand = false;
    for (size_t i = 0; i < numBands; ++i)
        bandSliders[i] = std::make_unique<BandSlider> (parameters, key + ".b" + juce::String (i + 1));
    widgets.add (table (*this));
}

SpectraPanel::~SpectraPanel() = default;

void SpectraPanel::resized()
{
    widgets.layout();
}

void SpectraPanel::paintPanel (juce::Graphics& g)
{
    static const auto legends = bandLegends();
    paintSections (g, sections);
    paintLegends (g, legends);
}

void SpectraPanel::setBandLevel (int band, float level)
{
    live::setLamp (bandLamps, band, level);
}

std::unique_ptr<PanelBase> SpectraPanel::create (const PanelArgs& args)
{
    return std::make_unique<SpectraPanel> (args.parameters, args.host, args.graphIndex, args.key, args.tag);
}

void SpectraPanel::feed (PanelBase& panel, const Module& module)
{
    auto* face = dynamic_cast<SpectraPanel*> (&panel);
    auto* spectra = dynamic_cast<const Spectra*> (&module);
    if (face == nullptr || spectra == nullptr)
        return;
    for (int b = 0; b < numBands; ++b)
        face->setBandLevel (b, spectra->bandLevels[(size_t) b].load (std::memory_order_relaxed));
}

} // namespace velunk
