#include "VectorField.h"

namespace velunk
{

VectorField::VectorField (juce::AudioProcessorValueTreeState&, const juce::String& key) : Module (key)
{
    addInput ("in1", Port::audio);
    addInput ("in2", Port::audio);
    addInput ("in3", Port::audio);
    addInput ("in4", Port::audio);
    addInput ("xcv1", Port::cv);
    addInput ("xcv2", Port::cv);
    addInput ("xcv3", Port::cv);
    addInput ("xcv4", Port::cv);
    addInput ("ycv1", Port::cv);
    addInput ("ycv2", Port::cv);
    addInput ("ycv3", Port::cv);
    addInput ("ycv4", Port::cv);
    addOutput ("frontL", Port::audio);
    addOutput ("frontR", Port::audio);
    addOutput ("rearL", Port::audio);
    addOutput ("rearR", Port::audio);
}

// Silent until its sound is built.
void VectorField::process (int numSamples)
{
    const int n = blockLength (numSamples);
    for (auto& port : outputs)
        std::fill_n (port.buffer.begin(), n, 0.0f);
}

} // namespace velunk
