#pragma once

#include "frame/ModuleFrame.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace velunk
{

// Quad spatial router: four mono sources circle inside a square field whose
// corners are the four outputs; each source reaches the corners with gains
// that fall off with distance, normalised to constant power.
class VectorField : public Module
{
public:
    VectorField (juce::AudioProcessorValueTreeState& params, const juce::String& key);

    void prepare (double newSampleRate, int blockSize) override;
    void process (int numSamples) override;

    static constexpr int numSources = 4;

    std::array<std::atomic<float>, numSources> lamps {};
    std::array<std::atomic<float>, numSources> posX {};
    std::array<std::atomic<float>, numSources> posY {};

    struct Source
    {
        float phase = 0.0f; // turns
        std::atomic<float>* level = nullptr;
        std::atomic<float>* angle = nullptr;
        std::atomic<float>* radius = nullptr;
        std::atomic<float>* rate = nullptr;
        std::atomic<float>* dir = nullptr;
    };

    std::array<Source, numSources> sources {};
};

} // namespace velunk
