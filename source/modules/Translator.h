#pragma once

#include "processor/ModuleFrame.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace velunk
{

class Translator : public Module
{
public:
    Translator();

    void process (int numSamples) override;

    // Called on the audio thread for each note-on of a block.
    void noteOn (int noteNumber, float velocity);

    std::atomic<float> lamp { 0.0f };
    std::vector<int32_t> heldNotes;
    int32_t note = 60;
    bool gate = false;
    bool retrigger = false;
    float velocityVolts = 0.0f;
    juce::SpinLock lock;

};

} // namespace velunk
