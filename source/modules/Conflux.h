#pragma once

#include "frame/ModuleFrame.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace velunk
{

// Six-channel stereo mixer with constant-power panning, a preamp on channel 1,
// pan CVs on channels 1 and 2 and an envelope follower on the stereo sum.
class Conflux : public Module
{
public:
    Conflux (juce::AudioProcessorValueTreeState& params, const juce::String& key);

    void prepare (double newSampleRate, int blockSize) override;
    void process (int numSamples) override;

    static constexpr int numChannels = 6;

    // Peak levels 0..1 of channels 1..6, then of the left and right outputs.
    std::array<std::atomic<float>, 8> lamps {};

private:
    std::array<std::atomic<float>*, numChannels> level {};
    std::array<std::atomic<float>*, numChannels> pan {};
    std::atomic<float>* gain = nullptr;
    std::atomic<float>* master = nullptr;

    float envelope = 0.0f;
    float envCoef = 0.001f;
};

} // namespace velunk
