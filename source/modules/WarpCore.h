#pragma once

#include "frame/ModuleFrame.h"
#include "ModuleDsp.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace velunk
{

// Phase-distortion oscillator: a cosine read through a bent phase (the twist),
// optionally reduced to fewer amplitude steps (the crush), rendered at twice
// the sample rate and decimated by a half-band filter. A sine modulator can
// bend pitch, twist or crush and has an output of its own.
class WarpCore : public Module
{
public:
    WarpCore (juce::AudioProcessorValueTreeState& params, const juce::String& key);

    void prepare (double newSampleRate, int blockSize) override;
    void process (int numSamples) override;
    void restart() noexcept override;

    std::atomic<float> lamp { 0.0f };
    float phase = 0.0f;
    float modPhase = 0.0f;
    dsp::HalfBandDecimator decimator;

private:
    std::atomic<float>* coarse = nullptr;
    std::atomic<float>* fine = nullptr;
    std::atomic<float>* transpose = nullptr;
    std::atomic<float>* twist = nullptr;
    std::atomic<float>* crush = nullptr;
    std::atomic<float>* modFreq = nullptr;
    std::atomic<float>* modDest = nullptr;
    std::atomic<float>* modIndex = nullptr;
};

} // namespace velunk
