#pragma once

#include "frame/ModuleFrame.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace velunk
{

// Four low-pass gates: a two-stage vactrol model (fast to open, slow and
// level-dependent to close) drives a gain, a 12 dB low-pass with gain, or the
// low-pass alone, followed by a soft clip.
class IrisGate : public Module
{
public:
    IrisGate (juce::AudioProcessorValueTreeState& params, const juce::String& key);

    void prepare (double newSampleRate, int blockSize) override;
    void process (int numSamples) override;

    static constexpr int numChannels = 4;

    enum Mode : int
    {
        gateMode = 0,
        comboMode = 1,
        filterMode = 2
    };

    struct Channel
    {
        float fast = 0.0f; // vactrol stages, 0 closed to 1 open
        float slow = 0.0f;
        float z1 = 0.0f; // integrator states of the two low-pass stages
        float z2 = 0.0f;
    };

    // Fast-stage rise and fall, slow-stage rise and fall.
    struct Coefficients
    {
        float fastRise = 0.0f;
        float fastFall = 0.0f;
        float slowRise = 0.0f;
        float slowFall = 0.0f;
    };

    std::atomic<float> lamps[numChannels] {};
    Channel channels[numChannels] {};

private:
    VELUNK_WIDE_LOOPS void processChannel (int c, int n) noexcept;

    const std::atomic<float>* levelParams[4] {};
    const std::atomic<float>* modeParams[4] {};
    Coefficients coefficients; // depend only on the rate, set by prepare
};

} // namespace velunk
