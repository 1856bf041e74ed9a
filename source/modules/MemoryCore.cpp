#include "MemoryCore.h"

namespace velunk
{

MemoryCore::MemoryCore (juce::AudioProcessorValueTreeState&, const juce::String& key) : Module (key)
{
    addInput ("pitchIn", Port::cv);
    addInput ("gateIn", Port::pulse);
    addInput ("clkIn", Port::pulse);
    addOutput ("pitch", Port::cv);
    addOutput ("gate", Port::pulse);
    addOutput ("bar", Port::pulse);
}

// Silent until its sound is built.
void MemoryCore::process (int numSamples)
{
    const int n = blockLength (numSamples);
    for (auto& port : outputs)
        std::fill_n (port.buffer.begin(), n, 0.0f);
}

} // namespace velunk
