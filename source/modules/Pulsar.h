#pragma once

#include "frame/ModuleFrame.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

namespace velunk
{

// Clock with swing, two dividers, ratchet bursts spread over the measured tick
// interval and a random "tock".
class Pulsar : public Module
{
public:
    enum Rule : int
    {
        up = 0,
        down = 1,
        upDown = 2,
        random = 3,
        drunk = 4
    };

    struct DivSet
    {
        const char* name;
        int32_t divisions[16];
        int32_t count;
    };

    static constexpr int numDivSets = 7;
    static const DivSet& divSet (int index) noexcept;

    Pulsar (juce::AudioProcessorValueTreeState& params, const juce::String& key);

    void prepare (double newSampleRate, int blockSize) override;
    void process (int numSamples) override;

    // Moves `ratchets` on to the pulse count of the next burst.
    void advanceRule (int rule, int limit) noexcept;

    // Tick, divider A, divider B and ratchet activity: 1 while that pulse is high at the block's end.
    static constexpr int numLamps = 4;
    std::atomic<float> lamps[numLamps] { { 0.0f }, { 0.0f }, { 0.0f }, { 0.0f } };
    float clockPhase = 0.0f;
    float swingPhase = 0.0f;
    int32_t countA = 0, countB = 0;
    int32_t pulseTick = 0, pulseA = 0, pulseB = 0, pulseRatchet = 0, pulseTock = 0;
    int32_t ratchets = 1;
    int32_t ratchetDir = 1;
    int32_t period = 48000;
    int32_t countdown = -1;
    int32_t subInterval = 0;
    int32_t remaining = 0;
    int32_t sinceBurst = 0;
    int32_t pulseLength = 192;
    bool lastClk = false;
    bool lastRat = false;
    bool ratLatched = false;
    uint64_t rng = 1;

private:
    // The block's settings, read once.
    struct Settings
    {
        float clockStep = 0.0f; // cycles per sample
        float swingStep = 0.0f;
        float swingDepth = 0.0f;
        float tockChance = 0.0f;
        bool run = false;
        int rule = 0;
        int limit = 1;
        int32_t divA = 1, divB = 1;
    };
    Settings readSettings() const noexcept;

    // Steps of one sample: a tick's pulses and dividers, and whether a
    // ratchet burst starts (else the one under way goes on).
    void countTick (const Settings& s) noexcept;
    bool burstDue (bool ratchetHigh, bool tick) noexcept;
    void continueBurst() noexcept;

    float nextRandom() noexcept;
    void startBurst (int rule, int limit) noexcept;

    const std::atomic<float>* rateParam = nullptr;
    const std::atomic<float>* swingParam = nullptr;
    const std::atomic<float>* runParam = nullptr;
    const std::atomic<float>* divAParam = nullptr;
    const std::atomic<float>* divBParam = nullptr;
    const std::atomic<float>* ruleParam = nullptr;
    const std::atomic<float>* limitParam = nullptr;
    const std::atomic<float>* densityParam = nullptr;
    const std::atomic<float>* setParam = nullptr;
};

} // namespace velunk
