#pragma once

#include "panels/Led.h"
#include "panels/PanelBuilder.h"

namespace velunk
{

// The faces of the two oscillator kinds, in one arrangement: the primary
// oscillator at the top, the modulation oscillator below it with the lamp,
// the outputs at the foot. The lamp follows the module's lamp level.

class WaveformReactorPanel : public TablePanel
{
public:
    WaveformReactorPanel (juce::AudioProcessorValueTreeState& state, PanelHost& host, int moduleIndex,
                          const juce::String& key, const juce::String& headerTag);
    ~WaveformReactorPanel() override;

    static void feed (PanelBase& panel, const Module& module);

    Led led;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformReactorPanel)
};

class WarpCorePanel : public TablePanel
{
public:
    WarpCorePanel (juce::AudioProcessorValueTreeState& state, PanelHost& host, int moduleIndex, const juce::String& key,
                   const juce::String& headerTag);
    ~WarpCorePanel() override;

    static void feed (PanelBase& panel, const Module& module);

    Led led;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WarpCorePanel)
};

} // namespace velunk
