#pragma once

#include "frame/ModuleFrame.h"
#include "modules/StepClock.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace velunk
{

// Twelve-stage step sequencer with glide, a pulse per step and the sequencers'
// shared scale quantiser: one stepping clock, whose state (phase, output,
// step, pulse countdown, previous clock level) it carries as its own.
class Orbit : public Module, public StepClock
{
public:
    static constexpr int numStages = 12;

    Orbit (juce::AudioProcessorValueTreeState& params, const juce::String& key);

    void prepare (double newSampleRate, int blockSize) override;
    void process (int numSamples) override;

    // The playing stage (0 for stage 1), for the panel's lamps.
    std::atomic<int> activeStep { 0 };
    int32_t pulseLength = 240;

private:
    StepKnobs<numStages> knobs;
};

} // namespace velunk
