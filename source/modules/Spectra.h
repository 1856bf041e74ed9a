#pragma once

#include "frame/ModuleFrame.h"
#include "frame/WideLoops.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace velunk
{

// Sixteen-band filter bank and vocoder: a bank of band-pass filters on "in"
// whose gains move from the band sliders to the envelopes of an identical
// analysis bank on "mod". Odd and even bands are summed to their own outputs.
class Spectra : public Module
{
public:
    static constexpr int numBands = 16;

    Spectra (juce::AudioProcessorValueTreeState& params, const juce::String& key);

    // Band centre frequencies in Hz, low to high; the panel labels its bands from them.
    static const std::array<float, numBands>& centres();

    void prepare (double newSampleRate, int blockSize) override;
    void process (int numSamples) override;

    std::array<std::atomic<float>, numBands> bandLevels {};

private:
    // Carrier filter states, analysis filter states and envelopes, one per band.
    alignas (32) std::array<float, numBands> carrierIc1 {};
    alignas (32) std::array<float, numBands> carrierIc2 {};
    alignas (32) std::array<float, numBands> analysisIc1 {};
    alignas (32) std::array<float, numBands> analysisIc2 {};
    alignas (32) std::array<float, numBands> env {};

    std::array<float, numBands> centre {};
    float attack = 0.01f;
    float release = 0.001f;
    float envelopeCeiling = 1.0f; // an envelope of 0.25 opens its band fully

    std::array<const std::atomic<float>*, numBands> bandParams {};
    const std::atomic<float>* qParam = nullptr;
    const std::atomic<float>* responseParam = nullptr;
    const std::atomic<float>* tiltParam = nullptr;
    const std::atomic<float>* levelParam = nullptr;

    // Filter coefficients, kept while the sample rate and ".q" stay the same.
    alignas (32) std::array<float, numBands> coefA1 {};
    alignas (32) std::array<float, numBands> coefA2 {};
    alignas (32) std::array<float, numBands> coefA3 {};
    float coefK = 0.0f;
    float cachedQ = 0.0f;
    double cachedRate = 0.0;
    bool coefficientsValid = false;

    struct BandBank;

    void updateCoefficients (float q);
    VELUNK_WIDE_LOOPS void render (int n, float response, float level, float tilt) noexcept;
    bool isIdle (int n) const noexcept;
    void resetStatesIfNotFinite() noexcept;
};

} // namespace velunk
