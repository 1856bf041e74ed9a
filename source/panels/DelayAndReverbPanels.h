#pragma once

#include "panels/PanelTable.h"

// The two time-based effects, each in three stacked sections.
namespace velunk
{

// The dual delay. Its SYNC switch trades the free time knobs for the division
// knobs and a tempo knob in the same place; its PING-PONG switch hides the
// cross-feed knob. The knobs follow the two parameters from wherever they
// change (a click, a preset, a random patch, undo, the host); hidden knobs
// stay bound.
class TimeRiftPanel : public table::TablePanel
{
public:
    explicit TimeRiftPanel (const PanelArgs& args);
    ~TimeRiftPanel() override;

    // Shows the knobs the two switches call for, and repaints.
    void updateSyncVisibility();

    bool syncOn() const;
    bool pingPongOn() const;

    ToggleSwitch& syncButton;
    ToggleSwitch& pingPongButton;
    juce::RangedAudioParameter* const syncParam;
    juce::RangedAudioParameter* const pingPongParam;

private:
    // Listen to the parameters themselves: the buttons' attachments deliver a
    // change made off the message thread later, and in no fixed order with
    // these.
    std::unique_ptr<juce::ParameterAttachment> syncWatch, pingPongWatch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimeRiftPanel)
};

std::unique_ptr<PanelBase> createTimeRiftPanel (const PanelArgs& args);
void feedTimeRiftPanel (PanelBase& panel, const Module& module);

// The reverb.
std::unique_ptr<PanelBase> createVoidChamberPanel (const PanelArgs& args);
void feedVoidChamberPanel (PanelBase& panel, const Module& module);

} // namespace velunk
