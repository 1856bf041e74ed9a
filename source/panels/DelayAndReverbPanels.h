#pragma once

#include "panels/Controls.h"
#include "panels/Led.h"
#include "panels/PanelBuilder.h"

// The two time-based effects, each in three stacked sections: the main
// controls, the character controls, and the signal section with the mix
// knob, the jacks and the lamps.
namespace velunk
{

class LabeledKnob;

// The dual delay. Its SYNC switch trades the free time knobs for the division
// knobs and a tempo knob in the same place; its PING-PONG switch hides the
// cross-feed knob. The knobs follow the two parameters from wherever they
// change (a click, a module preset, a random patch, undo, the host's
// automation); hidden knobs stay bound.
class TimeRiftPanel : public TablePanel
{
public:
    TimeRiftPanel (juce::AudioProcessorValueTreeState& state, PanelHost& host, int moduleIndex, const juce::String& key,
                   const juce::String& headerTag);
    ~TimeRiftPanel() override;

    // Shows the knobs the two switches call for, and repaints.
    void updateSyncVisibility();

    // The knob turning the module's parameter with this suffix (".timeA"), or null.
    LabeledKnob* knob (const juce::String& suffix) const;

    static void feed (PanelBase& panel, const Module& module);

    // The SYNC and PING-PONG switches.
    ToggleSwitch& syncButton() const;
    ToggleSwitch& pingPongButton() const;

    Led ledA, ledB;

    // Null when the tree lacks them: sync then counts as off, and ping-pong
    // as its button shows it.
    juce::RangedAudioParameter* const syncParam;
    juce::RangedAudioParameter* const pingPongParam;

private:
    const juce::String key;

    // The panel listens to the two parameters themselves, not only to its
    // buttons: a change made off the message thread reaches the buttons'
    // attachments later, in no fixed order with the panel's own update.
    std::unique_ptr<juce::ParameterAttachment> syncWatch, pingPongWatch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimeRiftPanel)
};

// The reverb.
class VoidChamberPanel : public TablePanel
{
public:
    VoidChamberPanel (juce::AudioProcessorValueTreeState& state, PanelHost& host, int moduleIndex,
                      const juce::String& key, const juce::String& headerTag);
    ~VoidChamberPanel() override;

    static void feed (PanelBase& panel, const Module& module);

    Led led;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoidChamberPanel)
};

} // namespace velunk
