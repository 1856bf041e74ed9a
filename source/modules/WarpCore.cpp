#include "WarpCore.h"

namespace velunk
{

WarpCore::WarpCore (juce::AudioProcessorValueTreeState&, const juce::String& key) : Module (key)
{
    addInput ("pitch", Port::cv);
    addInput ("twist", Port::cv);
    addOutput ("final", Port::audio);
    addOutput ("modosc", Port::audio);
}

// Silent until its sound is built.
void WarpCore::process (int numSamples)
{
    const int n = blockLength (numSamples);
    for (auto& port : outputs)
        std::fill_n (port.buffer.begin(), n, 0.0f);
}

} // namespace velunk
