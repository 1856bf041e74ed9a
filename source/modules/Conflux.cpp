#include "Conflux.h"

namespace velunk
{

Conflux::Conflux (juce::AudioProcessorValueTreeState&, const juce::String& key) : Module (key)
{
    addInput ("in1", Port::audio);
    addInput ("in2", Port::audio);
    addInput ("in3", Port::audio);
    addInput ("in4", Port::audio);
    addInput ("in5", Port::audio);
    addInput ("in6", Port::audio);
    addInput ("panCv1", Port::cv);
    addInput ("panCv2", Port::cv);
    addOutput ("outL", Port::audio);
    addOutput ("outR", Port::audio);
    addOutput ("env", Port::cv);
}

// Silent until its sound is built.
void Conflux::process (int numSamples)
{
    const int n = blockLength (numSamples);
    for (auto& port : outputs)
        std::fill_n (port.buffer.begin(), n, 0.0f);
}

} // namespace velunk
