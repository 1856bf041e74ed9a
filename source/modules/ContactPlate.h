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

    // The touches the panel plays, on the message thread: a press strikes a
    // key at a pressure, a slide within the held key changes only the
    // pressure, a release lets go and keeps the key, so the pitch holds the
    // last note. The touch fields below are written only here, in one order,
    // beside process, which reads them once a block.
    void press (int32_t touchedKey, float touchPressure);
    void slide (float touchPressure);
    void release();

    // Touch fields.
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
