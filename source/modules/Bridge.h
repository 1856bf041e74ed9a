#pragma once

#include "processor/ModuleFrame.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace velunk
{

class Bridge : public Module
{
public:
    explicit Bridge (juce::AudioProcessorValueTreeState& params);

    void process (int numSamples) override;

    void prepare (double newSampleRate, int blockSize) override;

    std::vector<float> left;
    std::vector<float> right;
    std::atomic<float> meterL { 0.0f };
    std::atomic<float> meterR { 0.0f };

};

} // namespace velunk
