// What a restored state plays does not depend on what the processor played
// before: a host restores a session into an instance that has played for a
// while, and prepares it again before a bounce after idle blocks. Every
// factory patch, rendered sample for sample against a new processor that
// restored the same state and played at once.

#include <processor/PluginProcessor.h>
#include <presets/Presets.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int blocks = 40;

// Blocks with a note from the first block to the middle one.
std::vector<float> play (VelunkProcessor& p, int count, int note)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    std::vector<float> samples;
    for (int b = 0; b < count; ++b)
    {
        juce::MidiBuffer midi;
        if (note >= 0 && b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        if (note >= 0 && b == count / 2)
            midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
        p.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            samples.insert (samples.end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + blockSize);
    }
    return samples;
}

float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    float d = a.size() == b.size() ? 0.0f : INFINITY;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        d = std::max (d, std::abs (a[i] - b[i]));
    return d;
}

void restore (VelunkProcessor& p, const juce::MemoryBlock& state)
{
    p.setStateInformation (state.getData(), (int) state.getSize());
}

// How an instance comes to play the restored state.
struct History
{
    const char* name;
    std::function<void (VelunkProcessor&, const juce::MemoryBlock&)> before;
};

const History histories[] = {
    { "played its own patch, then restored",
      [] (VelunkProcessor& p, const juce::MemoryBlock& s)
      {
          p.prepareToPlay (rate, blockSize);
          play (p, 23, 50);
          restore (p, s);
      } },
    { "restored before it was prepared",
      [] (VelunkProcessor& p, const juce::MemoryBlock& s)
      {
          restore (p, s);
          p.prepareToPlay (rate, blockSize);
      } },
    { "restored, idle, prepared again",
      [] (VelunkProcessor& p, const juce::MemoryBlock& s)
      {
          p.prepareToPlay (rate, blockSize);
          restore (p, s);
          play (p, 31, -1);
          p.prepareToPlay (rate, blockSize);
      } },
    { "restored, played, prepared again",
      [] (VelunkProcessor& p, const juce::MemoryBlock& s)
      {
          p.prepareToPlay (rate, blockSize);
          restore (p, s);
          play (p, 17, 45);
          p.prepareToPlay (rate, blockSize);
      } },
};
} // namespace

TEST (RestoredStateRender, DoesNotDependOnWhatWasPlayedBefore)
{
    for (int program = 0; program < (int) presets::factory().size(); ++program)
    {
        juce::MemoryBlock state;
        {
            VelunkProcessor source;
            source.prepareToPlay (rate, blockSize);
            source.applyPreset (program);
            source.getStateInformation (state);
        }

        VelunkProcessor fresh;
        fresh.prepareToPlay (rate, blockSize);
        restore (fresh, state);
        const auto heard = play (fresh, blocks, 57);

        for (const auto& history : histories)
        {
            VelunkProcessor other;
            history.before (other, state);
            EXPECT_EQ (largestDifference (heard, play (other, blocks, 57)), 0.0f)
                << "program " << program << ": " << history.name;
        }
    }
}
