#pragma once

#include "processor/ModuleFrame.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace velunk
{

class MemoryCore : public Module
{
public:
    MemoryCore (juce::AudioProcessorValueTreeState& params, const juce::String& key);

    void process (int numSamples) override;

    std::atomic<double> hostBpm { 0.0 };

};

} // namespace velunk
