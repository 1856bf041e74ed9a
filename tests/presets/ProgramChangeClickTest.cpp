// A program change while a note sounds: each program here sets a room size
// far from the one before, so its reverb glides to the new size, and that
// glide must be heard as a bend, never as a click at every block boundary.

#include "../modules/ClickDetector.h"

#include <processor/PluginProcessor.h>
#include <presets/Presets.h>

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// The reverb's two outputs, joined per channel, for a second after the change
// from the default patch to `program`, a key held from half a second before.
std::array<std::vector<float>, 2> renderAfterChange (int program, int samples)
{
    VelunkProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    auto& reverb = *processor.revModules[0];

    std::array<std::vector<float>, 2> out;
    juce::AudioBuffer<float> buffer (2, blockSize);
    const int lead = 48 * blockSize;
    for (int start = -lead; start < samples; start += blockSize)
    {
        juce::MidiBuffer midi;
        if (start == -lead)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        if (start == 0)
            processor.setCurrentProgram (program);
        processor.processBlock (buffer, midi);

        if (start >= 0)
            for (size_t ch = 0; ch < 2; ++ch)
                out[ch].insert (out[ch].end(), reverb.outputs[ch].buffer.begin(), reverb.outputs[ch].buffer.end());
    }
    return out;
}
} // namespace

TEST (ProgramChangeClicks, ReverbSizeGlideIsFreeOfClicks)
{
    const int samples = (int) sampleRate;
    // The first tenth of a second is left out: the change itself switches
    // every knob at once, and a pre-delay that jumps with it echoes once
    // through the network.
    const auto from = (size_t) (0.1 * sampleRate);

    for (const int program : { 1, 2, 7, 15, 17, 31, 51, 56, 96, 101, 106, 110 })
    {
        const auto out = renderAfterChange (program, samples);
        for (size_t ch = 0; ch < 2; ++ch)
        {
            const auto click = velunk::test::loudestClick (out[ch], from, out[ch].size());
            EXPECT_LT (click.ratio, 12.0) << "program " << program << " (" << presets::factory()[(size_t) program].name
                                          << "), channel " << ch << ": a jump of " << click.jump << " V at sample "
                                          << click.at << ", " << click.ratio << " times the local level";
        }
    }
}
