#pragma once

#include "processor/PluginProcessor.h"

#include <map>

// Swings every opted-in float knob of the placed modules slowly around the
// value the user gave it; switched off, it glides the knobs back in eight
// ticks. Runs on the message thread with or without an editor.
class VelunkProcessor::Animator : public juce::Timer
{
public:
    struct Lane
    {
        juce::RangedAudioParameter* param = nullptr;
        float lastWritten = 0.0f;
        float anchor = 0.0f;
        float lo = 0.0f;
        float hi = 1.0f;
        float rate = 0.0f;
        float rateScaled = 0.0f;
        float phase = 0.0f;
        float depth = 0.0f;
        bool quantise = false;
    };

    explicit Animator (VelunkProcessor& owner) : processor (&owner) {}
    ~Animator() override { stopTimer(); }

    void rebuild (bool keep);
    void applySpeed();
    void timerCallback() override;

    static float speedFactor (float speedOption);

    bool on = true;
    int fadeTicks = 0;
    VelunkProcessor* processor = nullptr;
    std::vector<Lane> lanes;
    int generation = 0;

    static constexpr int ticksPerSecond = 20;
    static constexpr int fadeLength = 8;

private:
    void tickOn();
    void tickFade();

    JUCE_DECLARE_NON_COPYABLE (Animator)
};
