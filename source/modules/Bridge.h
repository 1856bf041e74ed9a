#pragma once

#include "frame/ModuleFrame.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <limits>

namespace velunk
{

// The output: four audio inputs through level and constant-power pan into a
// stereo bus, then the master drive through a soft clip.
class Bridge : public Module
{
public:
    explicit Bridge (juce::AudioProcessorValueTreeState& params);

    void prepare (double newSampleRate, int blockSize) override;
    void process (int numSamples) override;

    std::vector<float> left;
    std::vector<float> right;
    std::atomic<float> meterL { 0.0f };
    std::atomic<float> meterR { 0.0f };

private:
    VELUNK_WIDE_LOOPS void render (int numSamples);
    // Adds each channel into the stereo bus through its level and pan; false
    // when none adds anything.
    bool mixChannels (float* l, float* r, int n) noexcept;

    const std::atomic<float>* levelParams[4] {};
    const std::atomic<float>* panParams[4] {};
    const std::atomic<float>* masterParam = nullptr;

    // Each channel's pan angle with its cosine and sine (none taken yet).
    struct Pan
    {
        float angle = std::numeric_limits<float>::quiet_NaN();
        float cosine = 0.0f;
        float sine = 0.0f;
    };
    Pan pans[4];
};

} // namespace velunk
