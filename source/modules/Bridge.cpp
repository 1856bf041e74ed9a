#include "Bridge.h"

namespace velunk
{

Bridge::Bridge (juce::AudioProcessorValueTreeState&) : Module ("bridge")
{
    addInput ("in1", Port::audio);
    addInput ("in2", Port::audio);
    addInput ("in3", Port::audio);
    addInput ("in4", Port::audio);
}

void Bridge::prepare (double newSampleRate, int blockSize)
{
    Module::prepare (newSampleRate, blockSize);
    left.assign ((size_t) juce::jmax (0, blockSize), 0.0f);
    right.assign ((size_t) juce::jmax (0, blockSize), 0.0f);
}

// Silent until its sound is built.
void Bridge::process (int numSamples)
{
    const int n = blockLength (numSamples);
    for (auto& port : outputs)
        std::fill_n (port.buffer.begin(), n, 0.0f);
}

} // namespace velunk
