#pragma once

// A note played through a processor as a host plays it, block by block, for
// tests that compare what two instances render. It needs only the framework's
// processor class, so programs that load the built plug-in render with it too.

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace velunk::test::render
{
// What the render tests prepare their processors for.
inline constexpr double rate = 48000.0;
inline constexpr int blockSize = 512;

// Renders `blocks` stereo blocks, each block's left then its right samples; a
// note (when not negative) starts with the first block and ends with the
// middle one.
inline std::vector<float> play (juce::AudioProcessor& processor, int blocks, int note)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    std::vector<float> samples;
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        if (note >= 0 && b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        if (note >= 0 && b == blocks / 2)
            midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
        buffer.clear();
        processor.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            samples.insert (samples.end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + blockSize);
    }
    return samples;
}
} // namespace velunk::test::render
