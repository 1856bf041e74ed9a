#include "IrisGate.h"

namespace velunk
{

IrisGate::IrisGate (juce::AudioProcessorValueTreeState&, const juce::String& key) : Module (key)
{
    addInput ("in1", Port::audio);
    addInput ("in2", Port::audio);
    addInput ("in3", Port::audio);
    addInput ("in4", Port::audio);
    addInput ("cv1", Port::cv);
    addInput ("cv2", Port::cv);
    addInput ("cv3", Port::cv);
    addInput ("cv4", Port::cv);
    addOutput ("out1", Port::audio);
    addOutput ("out2", Port::audio);
    addOutput ("out3", Port::audio);
    addOutput ("out4", Port::audio);
}

// Silent until its sound is built.
void IrisGate::process (int numSamples)
{
    const int n = blockLength (numSamples);
    for (auto& port : outputs)
        std::fill_n (port.buffer.begin(), n, 0.0f);
}

} // namespace velunk
