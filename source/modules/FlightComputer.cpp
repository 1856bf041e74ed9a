#include "FlightComputer.h"

namespace velunk
{

FlightComputer::FlightComputer (juce::AudioProcessorValueTreeState&, const juce::String& key) : Module (key)
{
    addInput ("advIn", Port::pulse);
    addOutput ("chg", Port::pulse);
}

// Silent until its sound is built.
void FlightComputer::process (int numSamples)
{
    const int n = blockLength (numSamples);
    for (auto& port : outputs)
        std::fill_n (port.buffer.begin(), n, 0.0f);
}

} // namespace velunk
