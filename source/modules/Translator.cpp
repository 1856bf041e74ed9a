#include "Translator.h"

#include "frame/Ports.h"

#include <algorithm>

namespace velunk
{

Translator::Translator() : Module ("translator")
{
    addOutputs (ports::midi::outputs);

    // A full keyboard fits, so a note-on never allocates on the audio thread.
    heldNotes.reserve (128);
}

void Translator::noteOn (int noteNumber, float velocity)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    heldNotes.erase (std::remove (heldNotes.begin(), heldNotes.end(), noteNumber), heldNotes.end());
    heldNotes.push_back (noteNumber);
    note = noteNumber;
    velocityVolts = velocity * 8.0f + 2.0f;
    gate = true;
    retrigger = true;
}

void Translator::noteOff (int noteNumber)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    heldNotes.erase (std::remove (heldNotes.begin(), heldNotes.end(), noteNumber), heldNotes.end());

    if (! heldNotes.empty())
        note = heldNotes.back();
    else
        gate = false;
}

void Translator::process (int numSamples)
{
    int32_t blockNote;
    bool blockGate, blockRetrigger;
    float blockVelocity;

    {
        const juce::SpinLock::ScopedLockType sl (lock);
        blockNote = note;
        blockGate = gate;
        blockVelocity = velocityVolts;
        blockRetrigger = retrigger;
        retrigger = false;
    }

    const int n = blockLength (numSamples);
    lamp.store (blockGate ? 1.0f : 0.0f);

    if (n < 1)
        return;

    const float pitchVolts = (float) (blockNote - 60) * 0.1f;
    std::fill_n (outputs[ports::midi::out::pitch].buffer.begin(), n, pitchVolts);
    std::fill_n (outputs[ports::midi::out::vel].buffer.begin(), n, blockVelocity);

    auto* pulse = outputs[ports::midi::out::pulse].buffer.data();

    if (! blockRetrigger)
    {
        std::fill_n (pulse, n, blockGate ? 10.0f : 0.0f);
    }
    else if (blockGate)
    {
        // A short gap before the gate rises again, so envelopes see a new edge
        // even when the previous key is still down.
        const int gap = std::min (n / 4, 32);
        std::fill_n (pulse, gap, 0.0f);
        std::fill_n (pulse + gap, n - gap, 10.0f);
    }
    else
    {
        // Struck and released within the same block: still give a pulse.
        const int high = n / 2;
        std::fill_n (pulse, high, 10.0f);
        std::fill_n (pulse + high, n - high, 0.0f);
    }
}

} // namespace velunk
