#pragma once

#include "processor/PluginProcessor.h"

// Swings the opted-in knobs of the placed modules while animation is on.
// Created only when animation is switched on.
class VelunkProcessor::Animator : public juce::Timer
{
public:
    explicit Animator (VelunkProcessor& owner);
    ~Animator() override;

    void timerCallback() override;

    VelunkProcessor* processor = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Animator)
};
