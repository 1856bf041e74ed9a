// The same saved state renders the same samples, however the instance that
// restores it got there: a host restores a session into an instance that has
// played its own patch for a while, and runs idle blocks (as many as its
// timing gives) before it bounces. Each bundle is loaded as a host loads it.

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

struct Bundle
{
    const char* name;
    const char* path; // nullptr when the format was not built
};

const Bundle bundles[] = {
#ifdef VELUNK_VST3_BUNDLE
    { "VST3", VELUNK_VST3_BUNDLE },
#else
    { "VST3", nullptr },
#endif
#ifdef VELUNK_LV2_BUNDLE
    { "LV2", VELUNK_LV2_BUNDLE },
#else
    { "LV2", nullptr },
#endif
};

void PrintTo (const Bundle& b, std::ostream* os)
{
    *os << b.name;
}

// Plays `blocks` blocks; a note starts with the first and ends halfway.
std::vector<float> play (juce::AudioPluginInstance& plugin, int blocks, int note)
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
        plugin.processBlock (buffer, midi);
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

float peakOf (const std::vector<float>& a)
{
    float p = 0.0f;
    for (auto v : a)
        p = std::max (p, std::abs (v));
    return p;
}

class RepeatableRender : public ::testing::TestWithParam<Bundle>
{
protected:
    void SetUp() override
    {
        const auto& b = GetParam();
        if (b.path == nullptr)
            GTEST_SKIP() << "the " << b.name << " plug-in was not built";

        juce::OwnedArray<juce::PluginDescription> found;
        if (juce::String (b.name) == "VST3")
        {
            format = std::make_unique<juce::VST3PluginFormat>();
            format->findAllTypesForFile (found, juce::String::fromUTF8 (b.path));
        }
        else
        {
            format = std::make_unique<juce::LV2PluginFormat>();
            format->searchPathsForPlugins (
                juce::File (juce::String::fromUTF8 (b.path)).getParentDirectory().getFullPathName(), false);
            format->findAllTypesForFile (found, VELUNK_LV2_URI);
        }
        ASSERT_EQ (found.size(), 1) << "the bundle does not load: " << b.path;
        description = *found[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> instantiate()
    {
        juce::String error;
        auto plugin = format->createInstanceFromDescription (description, rate, blockSize, error);
        EXPECT_NE (plugin, nullptr) << error;
        if (plugin != nullptr)
            plugin->prepareToPlay (rate, blockSize);
        return plugin;
    }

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

    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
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
        loudest = std::max (loudest, peakOf (heard));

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

INSTANTIATE_TEST_SUITE_P (Bundles, RepeatableRender, ::testing::ValuesIn (bundles),
                          [] (const ::testing::TestParamInfo<Bundle>& b) { return std::string (b.param.name); });
} // namespace
