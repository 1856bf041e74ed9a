#include "Bulkhead.h"

namespace velunk
{

Bulkhead::Bulkhead (juce::AudioProcessorValueTreeState&, const juce::String& key) : Module (key)
{
    addInput ("in1", Port::cv);
    addInput ("mod1", Port::cv);
    addInput ("in2", Port::cv);
    addInput ("mod2", Port::cv);
    addInput ("in3", Port::audio);
    addInput ("mod3", Port::cv);
    addInput ("in4", Port::audio);
    addInput ("mod4", Port::cv);
    addOutput ("out1", Port::cv);
    addOutput ("out2", Port::cv);
    addOutput ("out3", Port::audio);
    addOutput ("out4", Port::audio);
}

// Silent until its sound is built.
void Bulkhead::process (int numSamples)
{
    const int n = blockLength (numSamples);
    for (auto& port : outputs)
        std::fill_n (port.buffer.begin(), n, 0.0f);
}

} // namespace velunk
