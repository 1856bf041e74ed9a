#pragma once

#include "modules/ModuleDsp.h"
#include "frame/ModuleFrame.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace velunk
{

using DelayLine = dsp::DelayLine;

// Dual delay with free or tempo-synced times, glided read positions, a slow
// wobble, damped and saturated feedback, cross feed and ping-pong.
class TimeRift : public Module
{
public:
    TimeRift (juce::AudioProcessorValueTreeState& params, const juce::String& key);

    void prepare (double newSampleRate, int blockSize) override;
    void stageMemory (double newSampleRate, int blockSize) override;
    void releaseSpentMemory() noexcept override;
    void process (int numSamples) override;
    void touchMemory() noexcept override;

    struct Division
    {
        const char* label;
        double beats;
    };

    // Note divisions in beats; the labels are the division selectors' texts.
    static const std::array<Division, 13>& divisions();

    std::atomic<double> hostBpm { 0.0 };
    std::atomic<float> lamps[2] { { 0.0f }, { 0.0f } };
    DelayLine lineA, lineB;
    RenewedPages lineMemory; // both lines, one after the other
    // Glided line times in seconds, kept in double: a float glide stalls
    // short of its target (by up to ~0.5 ms at 2.6 s), which would leave a
    // synced delay off its tempo.
    double smoothedTime[2] { 0.3, 0.4 };
    float smoothing = 0.001f;
    float damping[2] {};
    float lowCut[2] {};
    float lfoPhase = 0.0f;

private:
    // Samples in each line at a rate.
    static int32_t lineLength (double rate) noexcept;

    VELUNK_WIDE_LOOPS void render (int numSamples);
    // The two lines' times before their inputs: the knobs' or the tempo's.
    void baseTimes (double (&baseTime)[2]) const noexcept;
    // The block's end: non-finite states reset, the lamps lit from the peaks.
    void settle (float peakA, float peakB) noexcept;

    const std::atomic<float>* pTimeA = nullptr;
    const std::atomic<float>* pTimeB = nullptr;
    const std::atomic<float>* pFb = nullptr;
    const std::atomic<float>* pXfeed = nullptr;
    const std::atomic<float>* pDamp = nullptr;
    const std::atomic<float>* pModRate = nullptr;
    const std::atomic<float>* pModDepth = nullptr;
    const std::atomic<float>* pMix = nullptr;
    const std::atomic<float>* pSync = nullptr;
    const std::atomic<float>* pDivA = nullptr;
    const std::atomic<float>* pDivB = nullptr;
    const std::atomic<float>* pTempo = nullptr;
    const std::atomic<float>* pPingPong = nullptr;
};

} // namespace velunk
