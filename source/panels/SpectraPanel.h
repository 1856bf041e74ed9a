#pragma once

#include "modules/Spectra.h"
#include "panels/Led.h"
#include "panels/PanelBase.h"
#include "panels/PanelRegistry.h"
#include "panels/WidgetTable.h"

#include <array>
#include <memory>

namespace velunk
{

// One band level of a filter bank: a plain vertical slider with a value bubble
// while dragged, bound to its parameter by the framework's attachment (so a
// double-click returns it to its default). It takes no part in knob animation.
class BandSlider : public juce::Slider
{
public:
    BandSlider (juce::AudioProcessorValueTreeState& apvts, const juce::String& paramId);
    ~BandSlider() override;

    const juce::String paramId;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandSlider)
};

// The face of a Spectra: sixteen band sliders, each with a lamp above that
// shows the band's level and its centre frequency below, the Q, RESPONSE, TILT
// and LEVEL knobs and six jacks.
class SpectraPanel : public PanelBase
{
public:
    static constexpr int numBands = Spectra::numBands;

    SpectraPanel (juce::AudioProcessorValueTreeState& parameters, CableHost& host, int graphIndex,
                  const juce::String& key, const juce::String& headerTag);
    ~SpectraPanel() override;

    void resized() override;
    void paintPanel (juce::Graphics& g) override;

    // Band lamp `band` (0 to 15) by the lamp rule; other bands are ignored.
    void setBandLevel (int band, float level);

    // The legend of a band centred at f Hz: "75" below 1 kHz, else kHz with
    // one decimal ("2.3k", "11.0k").
    static juce::String bandLegend (float f);

    static std::unique_ptr<PanelBase> create (const PanelArgs& args);
    static void feed (PanelBase& panel, const Module& module);

    std::array<Led, numBands> bandLamps;
    std::array<std::unique_ptr<BandSlider>, numBands> bandSliders;
    PanelWidgets widgets;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectraPanel)
};

} // namespace velunk
