#pragma once

#include "modules/ModuleDsp.h"
#include "frame/ModuleFrame.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace velunk
{

// Three morphing state-variable filters (low-pass through band-pass to
// high-pass), each with an exponential cutoff input and a soft-clipped output.
class Prism : public Module
{
public:
    Prism (juce::AudioProcessorValueTreeState& params, const juce::String& key);

    void prepare (double newSampleRate, int blockSize) override;
    void process (int numSamples) override;

    static constexpr int numChannels = 3;

    struct Channel
    {
        float ic1eq = 0.0f;
        float ic2eq = 0.0f;
        const std::atomic<float>* freq = nullptr;
        const std::atomic<float>* q = nullptr;
        const std::atomic<float>* lev = nullptr;
        const std::atomic<float>* morph = nullptr;
    };

    std::atomic<float> lamps[numChannels] { { 0.0f }, { 0.0f }, { 0.0f } };
    std::array<Channel, numChannels> channels;

private:
    VELUNK_WIDE_LOOPS void render (int numSamples);
    void renderChannel (int c, int numSamples) noexcept;
};

} // namespace velunk
