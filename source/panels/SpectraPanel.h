#pragma once

#include "modules/Spectra.h"
#include "panels/Led.h"
#include "panels/PanelBuilder.h"

#include <array>

namespace velunk
{

// The face of a Spectra: sixteen band faders, each with a lamp above that
// shows the band's level and its centre frequency below, the Q, RESPONSE, TILT
// and LEVEL knobs and six jacks.
class SpectraPanel : public TablePanel
{
public:
    static constexpr int numBands = Spectra::numBands;

    SpectraPanel (juce::AudioProcessorValueTreeState& parameters, PanelHost& host, int graphIndex,
                  const juce::String& key, const juce::String& headerTag);
    ~SpectraPanel() override;

    void paintPanel (juce::Graphics& g) override;

    // Band lamp `band` (0 to 15) by the lamp rule; other bands are ignored.
    void setBandLevel (int band, float level);

    // The legend of a band centred at f Hz: "75" below 1 kHz, else kHz with
    // one decimal ("2.3k", "11.0k").
    static juce::String bandLegend (float f);

    static void feed (PanelBase& panel, const Module& module);

    std::array<Led, numBands> bandLamps;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectraPanel)
};

} // namespace velunk
