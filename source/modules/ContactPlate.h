#pragma once

#include "frame/ModuleFrame.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace velunk
{

// Touch keyboard played on its panel: the panel writes the touch fields on the
// message thread, the module turns them into a gliding pitch, a held pulse with
// a short gap on each new key, and a smoothed pressure voltage.
class ContactPlate : public Module
{
public:
    ContactPlate (juce::AudioProcessorValueTreeState& params, const juce::String& key);

    void prepare (double newSampleRate, int blockSize) override;
    void process (int numSamples) override;

    std::atomic<float> lamp { 0.0f };

    // Touch fields, written by the panel.
    std::atomic<int32_t> key { 0 };
    std::atomic<bool> held { false };
    std::atomic<bool> retrigger { false };
    std::atomic<float> pressure { 0.0f };

    float pitchOut = 0.0f;
    float pressOut = 0.0f;

private:
    const std::atomic<float>* transposeParam = nullptr;
    const std::atomic<float>* glideParam = nullptr;
};

} // namespace velunk
