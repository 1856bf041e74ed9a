#pragma once

#include "modules/ModuleDsp.h"
#include "frame/ModuleFrame.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <vector>

namespace velunk
{

using DelayLine = dsp::DelayLine;

// A Schroeder allpass on a plain circular buffer (no interpolation needed:
// diffuser lengths never move).
struct Allpass
{
    dsp::ZeroedBuffer buffer = dsp::ZeroedBuffer (1);
    int32_t size = 1;
    int32_t index = 0;

    void resize (int32_t length)
    {
        const auto newSize = juce::jmax (1, length);
        // The same length again (a preparation while blocks wait) is cleared
        // where it is, without an allocation.
        if (newSize == size && buffer.size() == (size_t) newSize)
            std::fill (buffer.begin(), buffer.end(), 0.0f);
        else
        {
            dsp::ZeroedBuffer().swap (buffer);
            buffer.resize ((size_t) newSize);
        }
        size = newSize;
        index = 0;
    }

    float process (float x, float g) noexcept
    {
        const float s = buffer[(size_t) index];
        const float y = s - g * x;
        buffer[(size_t) index] = dsp::finiteOrZero (x + g * y);
        if (++index >= size)
            index = 0;
        return y;
    }
};

// Stereo reverb: pre-delay, four diffusers and an eight-line feedback delay
// network with Householder mixing and per-line damping.
class VoidChamber : public Module
{
public:
    VoidChamber (juce::AudioProcessorValueTreeState& params, const juce::String& key);

    void prepare (double newSampleRate, int blockSize) override;
    void stageMemory (double newSampleRate, int blockSize) override;
    void releaseSpentMemory() noexcept override;
    void process (int numSamples) override;
    void touchMemory() noexcept override;

    static constexpr int numLines = 8;
    static constexpr int numDiffusers = 4;

    // Line lengths in seconds at size 1; the room size factor scales them all.
    static constexpr std::array<double, numLines> lineSeconds { 0.0297, 0.0371, 0.0411, 0.0437,
                                                                0.0533, 0.0613, 0.0719, 0.0833 };
    static constexpr std::array<double, numDiffusers> diffuserSeconds { 0.0051, 0.0079, 0.0127, 0.0157 };

    std::atomic<float> lamp { 0.0f };
    DelayLine preDelay;
    std::array<DelayLine, numLines> lines;
    std::array<Allpass, numDiffusers> diffusers;
    std::array<float, numLines> damping {};
    float lfoPhase = 0.0f;
    float smoothedSize = 1.0f;

private:
    VELUNK_WIDE_LOOPS void render (int numSamples);
    // Brings the lines' gains and the damping's coefficient up to the size,
    // the decay and the rate.
    void updateFilters (float decay, double sr) noexcept;
    // The most samples a chunk may hold for the block's taps.
    int chunkLimitFor (int32_t preTapBack, const double* baseDelay, const double* startDelay,
                       bool gliding) const noexcept;

    // The samples of the pre-delay and the lines, and their lengths at a rate.
    RenewedPages lineMemory;
    static int32_t preDelayLength (double rate) noexcept;
    static int32_t lineLength (double rate) noexcept;
    static size_t lineFloats (double rate) noexcept;

    // Per-block values kept with the inputs they were computed from.
    std::array<float, numLines> gains {};
    float gainsSize = -1.0f, gainsDecay = -1.0f;
    float follow = 0.0f, followHz = -1.0f;
    double followRate = 0.0;

    const std::atomic<float>* pPre = nullptr;
    const std::atomic<float>* pSize = nullptr;
    const std::atomic<float>* pDecay = nullptr;
    const std::atomic<float>* pDamp = nullptr;
    const std::atomic<float>* pDiff = nullptr;
    const std::atomic<float>* pMod = nullptr;
    const std::atomic<float>* pMix = nullptr;

    float readSize() const noexcept;
};

} // namespace velunk
