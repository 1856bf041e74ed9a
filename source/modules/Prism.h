#pragma once

#include "processor/ModuleFrame.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace velunk
{

class Prism : public Module
{
public:
    Prism (juce::AudioProcessorValueTreeState& params, const juce::String& key);

    void process (int numSamples) override;

};

} // namespace velunk
