#include "Translator.h"

namespace velunk
{

Translator::Translator() : Module ("translator")
{
    addOutput ("pitch", Port::cv);
    addOutput ("pulse", Port::pulse);
    addOutput ("vel", Port::cv);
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

// Silent until its sound is built.
void Translator::process (int numSamples)
{
    const int n = blockLength (numSamples);
    for (auto& port : outputs)
        std::fill_n (port.buffer.begin(), n, 0.0f);
}

} // namespace velunk
