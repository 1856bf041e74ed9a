#pragma once

#include "frame/ModuleFrame.h"
#include "modules/Scales.h"
#include "modules/StepClock.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace velunk
{

// Dual sixteen-stage step sequencer: two independent lanes, each with its own
// clock, stage count, glide and scale quantiser, each sending a control voltage
// and a short pulse at every step.
class FlightPath : public Module
{
public:
    static constexpr int numStages = 16;

    FlightPath (juce::AudioProcessorValueTreeState& params, const juce::String& key);

    void prepare (double newSampleRate, int blockSize) override;
    void process (int numSamples) override;

    // The scale table, shared with the Orbit.
    static const std::array<ScaleDef, scales::numScales>& scales() noexcept { return scales::table(); }

    // A lane: its stepping clock's state, then its knobs.
    struct Lane : StepClock, StepKnobs<numStages>
    {
    };

    // Each lane's stage (0 for stage 1) at the end of the last block, for the panel's lamps.
    std::atomic<int32_t> activeStep[2] { { 0 }, { 0 } };
    Lane lanes[2];
    int32_t pulseLength = 240;

private:
    void processLane (int laneIndex, int numSamples) noexcept;
};

} // namespace velunk
