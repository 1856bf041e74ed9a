#include "Doppler.h"

namespace velunk
{

Doppler::Doppler (juce::AudioProcessorValueTreeState&, const juce::String& key) : Module (key)
{
    addInput ("in", Port::audio);
    addInput ("cv", Port::cv);
    addOutput ("up", Port::audio);
    addOutput ("down", Port::audio);
    addOutput ("ring", Port::audio);
}

// Silent until its sound is built.
void Doppler::process (int numSamples)
{
    const int n = blockLength (numSamples);
    for (auto& port : outputs)
        std::fill_n (port.buffer.begin(), n, 0.0f);
}

} // namespace velunk
