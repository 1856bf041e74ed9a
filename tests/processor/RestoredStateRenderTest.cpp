// What a restored state plays does not depend on what the processor played
// before: a host restores a session into an instance that has played for a
// while, and prepares it again before a bounce after idle blocks. Every
// factory patch, rendered sample for sample against a new processor that
// restored the same state and played at once.

#include "modules/SoundMeasures.h"
#include "processor/NoteRender.h"

#include <processor/PluginProcessor.h>
#include <presets/Presets.h>

#include <gtest/gtest.h>

#include <functional>

namespace
{
using velunk::test::largestDifference;
using velunk::test::render::blockSize;
using velunk::test::render::play;
using velunk::test::render::rate;

constexpr int blocks = 40;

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
