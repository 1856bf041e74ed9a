#include "ContactPlate.h"

namespace velunk
{

ContactPlate::ContactPlate (juce::AudioProcessorValueTreeState&, const juce::String& key) : Module (key)
{
    addOutput ("pitch", Port::cv);
    addOutput ("pulse", Port::pulse);
    addOutput ("press", Port::cv);
}

// Silent until its sound is built.
void ContactPlate::process (int numSamples)
{
    const int n = blockLength (numSamples);
    for (auto& port : outputs)
        std::fill_n (port.buffer.begin(), n, 0.0f);
}

} // namespace velunk
