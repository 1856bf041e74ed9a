#pragma once

#include "processor/ModuleFrame.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace velunk
{

class FlightComputer : public Module
{
public:
    FlightComputer (juce::AudioProcessorValueTreeState& params, const juce::String& key);

    void process (int numSamples) override;

    std::atomic<int> changeCount { 0 };
    std::atomic<int> slot { 0 };
    std::atomic<int> currentSlot { 0 };
    int32_t pulseLeft = 0;
    int32_t pulseLength = 192;
    int32_t step = 0;
    const std::atomic<float>* slotsParam = nullptr;

};

} // namespace velunk
