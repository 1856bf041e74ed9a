#include "TimeRift.h"

namespace velunk
{

TimeRift::TimeRift (juce::AudioProcessorValueTreeState&, const juce::String& key) : Module (key)
{
    addInput ("inA", Port::audio);
    addInput ("inB", Port::audio);
    addInput ("tcvA", Port::cv);
    addInput ("tcvB", Port::cv);
    addOutput ("outA", Port::audio);
    addOutput ("outB", Port::audio);
}

// Silent until its sound is built.
void TimeRift::process (int numSamples)
{
    const int n = blockLength (numSamples);
    for (auto& port : outputs)
        std::fill_n (port.buffer.begin(), n, 0.0f);
}

} // namespace velunk
