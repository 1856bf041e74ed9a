#include "FlightPath.h"

namespace velunk
{

FlightPath::FlightPath (juce::AudioProcessorValueTreeState&, const juce::String& key) : Module (key)
{
    addInput ("clkA", Port::pulse);
    addInput ("clkB", Port::pulse);
    addOutput ("cvA", Port::cv);
    addOutput ("pulseA", Port::pulse);
    addOutput ("cvB", Port::cv);
    addOutput ("pulseB", Port::pulse);
}

// Silent until its sound is built.
void FlightPath::process (int numSamples)
{
    const int n = blockLength (numSamples);
    for (auto& port : outputs)
        std::fill_n (port.buffer.begin(), n, 0.0f);
}

} // namespace velunk
