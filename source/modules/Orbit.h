#pragma once

#include "frame/ModuleFrame.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace velunk
{

// Twelve-stage step sequencer with glide, a pulse per step and the sequencers'
// shared scale quantiser.
class Orbit : public Module
{
public:
    static constexpr int numStages = 12;

    Orbit (juce::AudioProcessorValueTreeState& params, const juce::String& key);

    void prepare (double newSampleRate, int blockSize) override;
    void process (int numSamples) override;

    // The playing stage (0 for stage 1), for the panel's lamps.
    std::atomic<int> activeStep { 0 };
    float phase = 0.0f;
    float output = 0.0f;
    int32_t step = 0;
    int32_t pulseCountdown = 0;
    int32_t pulseLength = 240;
    bool prevClock = false;

private:
    const std::atomic<float>* rateParam = nullptr;
    const std::atomic<float>* stepsParam = nullptr;
    const std::atomic<float>* glideParam = nullptr;
    const std::atomic<float>* runParam = nullptr;
    const std::atomic<float>* rootParam = nullptr;
    const std::atomic<float>* scaleParam = nullptr;
    const std::atomic<float>* quantParam = nullptr;
    std::array<const std::atomic<float>*, numStages> stageParams {};
};

} // namespace velunk
