#pragma once

#include "processor/ModuleFrame.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace velunk
{

class IrisGate : public Module
{
public:
    IrisGate (juce::AudioProcessorValueTreeState& params, const juce::String& key);

    void process (int numSamples) override;

};

} // namespace velunk
