#pragma once

#include "modules/ModuleDsp.h"
#include "frame/ModuleFrame.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

namespace velunk
{

// Noise in three colours, two wandering random voltages, a quantized random
// voltage and two skewed stored random voltages, all from one generator.
class UncertaintyDrive : public Module
{
public:
    UncertaintyDrive (juce::AudioProcessorValueTreeState& params, const juce::String& key);

    void prepare (double newSampleRate, int blockSize) override;
    void process (int numSamples) override;
    void restart() noexcept override;

    // Every instance starts from the same seed, so a patch sounds the same
    // each time it is prepared.
    static constexpr uint64_t seed = 0x9E3779B97F4A7C15ull;

    struct Fluctuation
    {
        float phase = 0.0f;
        float prev = 0.5f;
        float next = 0.5f;

        float value() const noexcept { return prev + (next - prev) * phase; }
    };

    std::atomic<float> lamps[2] { { 0.0f }, { 0.0f } };
    std::atomic<bool> resetRequest { false };
    uint64_t rng = 1;
    float pinkState[3] {};
    float red = 0.0f;
    Fluctuation fluct[2];
    bool prevPulse[3] {};
    float qrvValue = 0.0f;
    float srvValue[2] {};

    // xorshift64*: the top 24 bits of the scrambled state as a value in [0, 1).
    static float drawFrom (uint64_t& state) noexcept
    {
        uint64_t x = state;
        x ^= x >> 12;
        x ^= x << 25;
        x ^= x >> 27;
        state = x;
        const auto k = (uint32_t) ((x * 0x2545F4914F6CDD1Dull) >> 40);
        return (float) k * (1.0f / 16777216.0f);
    }

    float draw() noexcept { return drawFrom (rng); }

private:
    const std::atomic<float>* pRate1 = nullptr;
    const std::atomic<float>* pRate2 = nullptr;
    const std::atomic<float>* pN = nullptr;
    const std::atomic<float>* pSkew = nullptr;
};

} // namespace velunk
