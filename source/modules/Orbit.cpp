#include "Orbit.h"

namespace velunk
{

Orbit::Orbit (juce::AudioProcessorValueTreeState&, const juce::String& key) : Module (key)
{
    addInput ("clk", Port::pulse);
    addOutput ("cv", Port::cv);
    addOutput ("pulse", Port::pulse);
}

// Silent until its sound is built.
void Orbit::process (int numSamples)
{
    const int n = blockLength (numSamples);
    for (auto& port : outputs)
        std::fill_n (port.buffer.begin(), n, 0.0f);
}

} // namespace velunk
