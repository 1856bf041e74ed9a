#include "WaveformReactor.h"

namespace velunk
{

WaveformReactor::WaveformReactor (juce::AudioProcessorValueTreeState&, const juce::String& key) : Module (key)
{
    addInput ("pitch", Port::cv);
    addInput ("timbre", Port::cv);
    addOutput ("final", Port::audio);
    addOutput ("sine", Port::audio);
    addOutput ("modosc", Port::audio);
}

// Silent until its sound is built.
void WaveformReactor::process (int numSamples)
{
    const int n = blockLength (numSamples);
    for (auto& port : outputs)
        std::fill_n (port.buffer.begin(), n, 0.0f);
}

} // namespace velunk
