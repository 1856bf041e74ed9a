#pragma once

#include "panels/Led.h"
#include "panels/PanelBuilder.h"
#include "panels/PanelRegistry.h"

namespace velunk
{

// The faces of the two oscillator kinds, in one arrangement: the primary
// oscillator at the top, the modulation oscillator below it with the lamp,
// the outputs at the foot.

class WaveformReactorPanel : public PanelBase
{
public:
    WaveformReactorPanel (juce::AudioProcessorValueTreeState& state, CableHost& host, int moduleIndex,
                          const juce::String& key, const juce::String& headerTag);
    ~WaveformReactorPanel() override;

    void resized() override;
    void paintPanel (juce::Graphics& g) override;

    static std::unique_ptr<PanelBase> create (const PanelArgs& args);
    static void feed (PanelBase& panel, const Module& module);

    Led led;

private:
    PanelBuilder builder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformReactorPanel)
};

class WarpCorePanel : public PanelBase
{
public:
    WarpCorePanel (juce::AudioProcessorValueTreeState& state, CableHost& host, int moduleIndex,
                   const juce::String& key, const juce::String& headerTag);
    ~WarpCorePanel() override;

    void resized() override;
    void paintPanel (juce::Graphics& g) override;

    static std::unique_ptr<PanelBase> create (const PanelArgs& args);
    static void feed (PanelBase& panel, const Module& module);

    Led led;

private:
    PanelBuilder builder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WarpCorePanel)
};

} // namespace velunk
