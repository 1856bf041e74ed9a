#include "Prism.h"

namespace velunk
{

Prism::Prism (juce::AudioProcessorValueTreeState&, const juce::String& key) : Module (key)
{
    addInput ("in1", Port::audio);
    addInput ("in2", Port::audio);
    addInput ("in3", Port::audio);
    addInput ("cv1", Port::cv);
    addInput ("cv2", Port::cv);
    addInput ("cv3", Port::cv);
    addOutput ("out1", Port::audio);
    addOutput ("out2", Port::audio);
    addOutput ("out3", Port::audio);
}

// Silent until its sound is built.
void Prism::process (int numSamples)
{
    const int n = blockLength (numSamples);
    for (auto& port : outputs)
        std::fill_n (port.buffer.begin(), n, 0.0f);
}

} // namespace velunk
