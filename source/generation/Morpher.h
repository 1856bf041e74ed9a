#pragma once

#include "processor/PluginProcessor.h"

#include <utility>
#include <vector>

// Watches the first Flight Computer and glides the patch towards the program
// slot it selects. Runs at 30 Hz for the processor's whole life, with or
// without an editor.
class VelunkProcessor::Morpher : public juce::Timer
{
public:
    explicit Morpher (VelunkProcessor& owner);
    ~Morpher() override;

    void timerCallback() override;

    VelunkProcessor* processor = nullptr;
    std::vector<std::pair<juce::RangedAudioParameter*, float>> from;
    std::vector<std::pair<juce::RangedAudioParameter*, float>> to;
    double elapsed = 0.0;
    double duration = 0.0;
    int lastSeen = 0;
    int pickCounter = 0;
    bool running = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Morpher)
};
