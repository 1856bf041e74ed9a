#pragma once

#include "frame/ModuleFrame.h"
#include "ModuleDsp.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace velunk
{

// A sine core bent through a second sine (a sine wavefolder), rendered at twice
// the sample rate and brought down by a polyphase half-band decimator, with a
// modulation oscillator that can bend pitch, timbre or amplitude.
class WaveformReactor : public Module
{
public:
    WaveformReactor (juce::AudioProcessorValueTreeState& params, const juce::String& key);

    void prepare (double newSampleRate, int blockSize) override;
    void process (int numSamples) override;
    void restart() noexcept override;

    // The modulation oscillator for a phase in cycles and a per-sample increment
    // (0 sine, 1 triangle, 2 saw, 3 square; saw and square band-limited).
    static float modWaveform (int shape, float phase, float increment) noexcept;

    std::atomic<float> lamp { 0.0f };
    float phase = 0.0f;
    float modPhase = 0.0f;
    dsp::HalfBandDecimator decimator;

private:
    VELUNK_WIDE_LOOPS void render (int numSamples);

    const std::atomic<float>* coarseParam = nullptr;
    const std::atomic<float>* fineParam = nullptr;
    const std::atomic<float>* transposeParam = nullptr;
    const std::atomic<float>* timbreParam = nullptr;
    const std::atomic<float>* symParam = nullptr;
    const std::atomic<float>* orderParam = nullptr;
    const std::atomic<float>* modFreqParam = nullptr;
    const std::atomic<float>* modWaveParam = nullptr;
    const std::atomic<float>* modDestParam = nullptr;
    const std::atomic<float>* modIndexParam = nullptr;
};

} // namespace velunk
