#include "Spectra.h"

namespace velunk
{

Spectra::Spectra (juce::AudioProcessorValueTreeState&, const juce::String& key) : Module (key)
{
    addInput ("in", Port::audio);
    addInput ("mod", Port::audio);
    addInput ("tiltCv", Port::cv);
    addOutput ("odd", Port::audio);
    addOutput ("even", Port::audio);
    addOutput ("all", Port::audio);
}

// Silent until its sound is built.
void Spectra::process (int numSamples)
{
    const int n = blockLength (numSamples);
    for (auto& port : outputs)
        std::fill_n (port.buffer.begin(), n, 0.0f);
}

} // namespace velunk
