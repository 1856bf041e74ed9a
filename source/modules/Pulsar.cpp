#include "Pulsar.h"

namespace velunk
{

Pulsar::Pulsar (juce::AudioProcessorValueTreeState&, const juce::String& key) : Module (key)
{
    addInput ("clkIn", Port::pulse);
    addInput ("ratIn", Port::pulse);
    addOutput ("tick", Port::pulse);
    addOutput ("divA", Port::pulse);
    addOutput ("divB", Port::pulse);
    addOutput ("ratchet", Port::pulse);
    addOutput ("tock", Port::pulse);
}

// Silent until its sound is built.
void Pulsar::process (int numSamples)
{
    const int n = blockLength (numSamples);
    for (auto& port : outputs)
        std::fill_n (port.buffer.begin(), n, 0.0f);
}

} // namespace velunk
