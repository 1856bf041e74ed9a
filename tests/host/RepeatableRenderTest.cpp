// The same saved state renders the same samples, however the instance that
// restores it got there: a host restores a session into an instance that has
// played its own patch for a while, and runs idle blocks (as many as its
// timing gives) before it bounces. Each bundle is loaded as a host loads it.

#include "host/HostedBundle.h"

#include <modules/SoundMeasures.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
using velunk::test::largestDifference;
using velunk::test::peak;
using velunk::test::render::blockSize;
using velunk::test::render::play;
using velunk::test::render::rate;

class RepeatableRender : public velunk::test::HostedBundle
{
protected:
    // The state of a factory program, as a session saves it.
    juce::MemoryBlock savedState (int program)
    {
        juce::MemoryBlock state;
        const auto source = instantiate();
        if (source == nullptr)
            return state;
        source->setCurrentProgram (program);
        play (*source, 4, -1);
        source->getStateInformation (state);
        return state;
    }

    // Drives the plug-in's own message thread (its timers run there): the
    // plug-in takes its state in step with that thread, so each taking is a
    // round trip through it. No fixed sleep: a count of round trips.
    static void driveItsMessageThread (juce::AudioPluginInstance& plugin)
    {
        for (int i = 0; i < 20; ++i)
        {
            juce::MemoryBlock ignored;
            plugin.getStateInformation (ignored);
        }
    }
};

TEST_P (RepeatableRender, TheSameStateRendersTheSameSamplesFromTheFirstBlock)
{
    // Programs of every kind of voice: plain oscillators, envelopes and
    // filters, sequenced, noisy and delayed ones.
    // (A host may hand the program change over later than the blocks that
    // follow it; whatever the saved state holds, it must render alike.)
    float loudest = 0.0f;
    for (const int program : { 0, 14, 48, 63, 91, 98 })
    {
        SCOPED_TRACE ("program " + std::to_string (program));
        const auto state = savedState (program);
        ASSERT_GT (state.getSize(), 0u);

        // Restored at once into a new instance and played from its first block.
        const auto first = instantiate();
        ASSERT_NE (first, nullptr);
        first->setStateInformation (state.getData(), (int) state.getSize());
        const auto heard = play (*first, 80, 57);
        loudest = std::max (loudest, peak (heard));

        // Restored into one that first played its own patch, with its message
        // thread left to run, then ran idle blocks, prepared again (a host's
        // activation before a bounce) and played.
        const auto second = instantiate();
        ASSERT_NE (second, nullptr);
        play (*second, 23, 50);
        driveItsMessageThread (*second);
        second->setStateInformation (state.getData(), (int) state.getSize());
        driveItsMessageThread (*second);
        EXPECT_EQ (largestDifference (heard, play (*second, 80, 57)), 0.0f) << "restored after the instance had played";

        play (*second, 31, -1);
        second->releaseResources();
        second->prepareToPlay (rate, blockSize);
        EXPECT_EQ (largestDifference (heard, play (*second, 80, 57)), 0.0f) << "prepared again after idle blocks";
    }
    EXPECT_GT (loudest, 0.05f) << "every state played too quietly to tell";
}

INSTANTIATE_TEST_SUITE_P (Bundles, RepeatableRender, ::testing::ValuesIn (velunk::test::formats),
                          velunk::test::formatName);
} // namespace
