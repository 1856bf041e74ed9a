#pragma once

#include "frame/ModuleFrame.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace velunk
{

// MIDI to voltages: the pitch of the newest held key, a gate pulse that dips
// briefly on every new key, and the velocity of the last key struck.
class Translator : public Module
{
public:
    Translator();

    void process (int numSamples) override;

    // Called on the audio thread for each note-on and note-off of a block. A
    // released key leaves the held list; the gate falls with the last one,
    // and until then the pitch returns to the newest key still held.
    void noteOn (int noteNumber, float velocity);
    void noteOff (int noteNumber);

    std::atomic<float> lamp { 0.0f };
    std::vector<int32_t> heldNotes; // oldest first, each key at most once
    int32_t note = 60;
    bool gate = false;
    bool retrigger = false;
    float velocityVolts = 0.0f;
    juce::SpinLock lock; // guards heldNotes, note, gate, retrigger, velocityVolts
};

} // namespace velunk
