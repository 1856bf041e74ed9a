/*
 * Declares a module holding four envelope channels' running state between blocks: each channel's
 * stage, level and previous gate. Per-channel atomic lamps and manual gates can be read or set
 * from outside the audio code, and attack, decay and mode are read through per-channel parameter
 * pointers.
 */
#pragma once

#include "frame/ModuleFrame.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace velunk
{

// Four envelope generators, each Transient (attack-decay), Sustained
// (attack-hold-decay) or Cyclic (free-running attack-decay).
class ThrusterArray : public Module
{
public:
    ThrusterArray (juce::AudioProcessorValueTreeState& params, const juce::String& key);

    void process (int numSamples) override;
    void restart() noexcept override;

    static constexpr int numChannels = 4;

    enum Stage : int32_t
    {
        idle = 0,
        attack = 1,
        sustain = 2,
        decay = 3
    };

    enum Mode : int
    {
        transient = 0,
        sustained = 1,
        cyclic = 2
    };

    struct Channel
    {
        // Holds a Stage value as a plain int32_t and starts idle.
        int32_t stage = idle;
        float level = 0.0f;
        bool prevGate = false;
    };

    std::atomic<float> lamps[numChannels] {};
    Channel channels[numChannels] {};
    std::atomic<bool> manualGate[numChannels] {}; // held by the panel's PULSE buttons

private:
    VELUNK_WIDE_LOOPS void processChannel (int c, int n) noexcept;

    // One pointer per channel, all null until assigned. The length is the literal 4, so it must
    // match numChannels.
    const std::atomic<float>* attackParams[4] {};
    const std::atomic<float>* decayParams[4] {};
    const std::atomic<float>* modeParams[4] {};
};

} // namespace velunk
