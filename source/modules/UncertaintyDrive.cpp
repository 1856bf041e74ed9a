#include "UncertaintyDrive.h"

namespace velunk
{

UncertaintyDrive::UncertaintyDrive (juce::AudioProcessorValueTreeState&, const juce::String& key) : Module (key)
{
    addInput ("rateCv1", Port::cv);
    addInput ("rateCv2", Port::cv);
    addInput ("qrvPulse", Port::pulse);
    addInput ("srvPulse1", Port::pulse);
    addInput ("srvPulse2", Port::pulse);
    addOutput ("white", Port::audio);
    addOutput ("pink", Port::audio);
    addOutput ("red", Port::audio);
    addOutput ("fluct1", Port::cv);
    addOutput ("fluct2", Port::cv);
    addOutput ("qrv", Port::cv);
    addOutput ("srv1", Port::cv);
    addOutput ("srv2", Port::cv);
}

// Silent until its sound is built.
void UncertaintyDrive::process (int numSamples)
{
    const int n = blockLength (numSamples);
    for (auto& port : outputs)
        std::fill_n (port.buffer.begin(), n, 0.0f);
}

} // namespace velunk
