#pragma once

#include "frame/ModuleFrame.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace velunk
{

// Frequency shifter: two allpass chains split the input into a pair 90 degrees
// apart, which an internal quadrature oscillator turns into single-sideband
// shifted copies; a plain ring-modulated output comes alongside.
class Doppler : public Module
{
public:
    Doppler (juce::AudioProcessorValueTreeState& params, const juce::String& key);

    void prepare (double newSampleRate, int blockSize) override;
    void process (int numSamples) override;

    std::atomic<float> lamp { 0.0f };

    // Second-order allpass in z^-2: y[n] = c (x[n] + y[n-2]) - x[n-2].
    struct Section
    {
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;

        float process (float x, float c) noexcept
        {
            const float y = c * (x + y2) - x2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };

    std::array<Section, 4> branchI {};
    std::array<Section, 4> branchQ {};
    float delayedInput = 0.0f;
    float phase = 0.0f;

private:
    void resetState() noexcept;

    std::atomic<float>* shift = nullptr;
    std::atomic<float>* mix = nullptr;
};

} // namespace velunk
