#pragma once

#include "frame/ModuleFrame.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace velunk
{

// Four utility bays, each an attenuverter, slew limiter, attack-release
// envelope, VCA or LFO. Bays 1 and 2 carry control voltages, 3 and 4 audio.
class Bulkhead : public Module
{
public:
    Bulkhead (juce::AudioProcessorValueTreeState& params, const juce::String& key);

    void prepare (double newSampleRate, int blockSize) override;
    void process (int numSamples) override;

    static constexpr int numBays = 4;

    enum Type : int32_t
    {
        atten = 0,
        slew = 1,
        ar = 2,
        vca = 3,
        lfo = 4
    };

    std::array<std::atomic<float>, numBays> lamps {};

    struct Bay
    {
        float value = 0.0f; // slew output, or the VCA's smoothed gain
        float lfoPhase = 0.0f;
        float env = 0.0f; // attack-release envelope 0..1
        int32_t lastType = -1;
        std::atomic<float>* type = nullptr;
        std::atomic<float>* k1 = nullptr;
        std::atomic<float>* k2 = nullptr;
    };

    std::array<Bay, numBays> bays {};

private:
    void processBay (int index, int numSamples) noexcept;
};

} // namespace velunk
