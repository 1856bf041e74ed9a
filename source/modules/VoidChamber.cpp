#include "VoidChamber.h"

namespace velunk
{

VoidChamber::VoidChamber (juce::AudioProcessorValueTreeState&, const juce::String& key) : Module (key)
{
    addInput ("inL", Port::audio);
    addInput ("inR", Port::audio);
    addOutput ("outL", Port::audio);
    addOutput ("outR", Port::audio);
}

// Silent until its sound is built.
void VoidChamber::process (int numSamples)
{
    const int n = blockLength (numSamples);
    for (auto& port : outputs)
        std::fill_n (port.buffer.begin(), n, 0.0f);
}

} // namespace velunk
