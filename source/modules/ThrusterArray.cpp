#include "ThrusterArray.h"

namespace velunk
{

ThrusterArray::ThrusterArray (juce::AudioProcessorValueTreeState&, const juce::String& key) : Module (key)
{
    addInput ("trig1", Port::pulse);
    addInput ("trig2", Port::pulse);
    addInput ("trig3", Port::pulse);
    addInput ("trig4", Port::pulse);
    addOutput ("env1", Port::cv);
    addOutput ("env2", Port::cv);
    addOutput ("env3", Port::cv);
    addOutput ("env4", Port::cv);
}

// Silent until its sound is built.
void ThrusterArray::process (int numSamples)
{
    const int n = blockLength (numSamples);
    for (auto& port : outputs)
        std::fill_n (port.buffer.begin(), n, 0.0f);
}

} // namespace velunk
