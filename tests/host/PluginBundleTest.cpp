// The built plug-in as hosts meet it: each bundle loaded through JUCE's own
// VST3 or LV2 hosting, described, played, and its state carried from one
// instance into another. The engine is not linked here: all that is known of
// the plug-in comes through the bundle.

#include "host/HostedBundle.h"

#include <modules/SoundMeasures.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
using velunk::test::allFinite;
using velunk::test::fundamental;
using velunk::test::largestDifference;
using velunk::test::peak;
using velunk::test::render::blockSize;
using velunk::test::render::rate;

constexpr int processorParameters = 4149;
constexpr int factoryPrograms = 112;

struct Take
{
    std::vector<float> left, right;
};

// Renders `blocks` blocks; a note (when given) starts with the first one.
Take play (juce::AudioPluginInstance& plugin, int blocks, int note = -1)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    if (note >= 0)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

    Take take;
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        plugin.processBlock (buffer, midi);
        midi.clear();
        take.left.insert (take.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        take.right.insert (take.right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + blockSize);
    }
    return take;
}

int programNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        if (plugin.getProgramName (i) == name)
            return i;
    return -1;
}

class HostedPlugin : public velunk::test::HostedBundle
{
};

TEST_P (HostedPlugin, IsAStereoInstrumentPlayedFromMidi)
{
    EXPECT_EQ (description.name, "QORV Z-90");
    EXPECT_EQ (description.manufacturerName, "VELUNK");
    EXPECT_TRUE (description.isInstrument);
    // The project's version, whole, where the format carries one (VST3).
    if (juce::String (GetParam().name) == "VST3")
    {
        EXPECT_EQ (description.version, VELUNK_VERSION);
    }
    EXPECT_EQ (description.numInputChannels, 0);
    EXPECT_EQ (description.numOutputChannels, 2);

    const auto plugin = instantiate();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), "QORV Z-90");
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 0);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
}

TEST_P (HostedPlugin, OffersEveryParameterAndTheFactoryPrograms)
{
    const auto plugin = instantiate();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getParameters().size(), processorParameters + GetParam().addedParameters);

    ASSERT_EQ (plugin->getNumPrograms(), factoryPrograms);
    std::set<juce::String> names;
    for (int i = 0; i < factoryPrograms; ++i)
    {
        const auto name = plugin->getProgramName (i);
        EXPECT_TRUE (name.upToFirstOccurrenceOf (" / ", false, false).isNotEmpty()
                     && name.fromFirstOccurrenceOf (" / ", false, false).isNotEmpty())
            << "program " << i << " is not named category / patch: \"" << name << "\"";
        names.insert (name);
    }
    EXPECT_EQ (names.size(), (size_t) factoryPrograms);
}

TEST_P (HostedPlugin, PlaysTheDefaultPatchAtThePitchOfTheNote)
{
    const auto plugin = instantiate();
    ASSERT_NE (plugin, nullptr);

    constexpr int note = 57;
    const double hz = 440.0 * std::pow (2.0, (note - 69) / 12.0);
    const auto take = play (*plugin, 48, note); // 0.512 s

    // Measured from 0.3 s on, once the gate and the reverb have settled in.
    const auto from = (size_t) (0.3 * rate);
    for (const auto* channel : { &take.left, &take.right })
    {
        EXPECT_TRUE (allFinite (*channel));
        EXPECT_GT (peak (*channel), 0.05f);
        EXPECT_NEAR (fundamental (*channel, rate, from, channel->size()), hz, hz * 0.01);
    }
}

// A session reopened as a host reopens it: the program it last chose set
// again, then every parameter value it saved, then the plug-in's own state,
// then blocks. The state holds a knob turned after the program was chosen;
// the program's values, applied first, must not come back over it.
TEST_P (HostedPlugin, AnEditMadeAfterAProgramSurvivesTheSessionsReopening)
{
    const auto byName = [] (juce::AudioPluginInstance& plugin,
                            const juce::String& name) -> juce::AudioProcessorParameter*
    {
        for (auto* p : plugin.getParameters())
            if (p->getName (1024) == name)
                return p;
        return nullptr;
    };
    // The host's calls reach the plug-in's controller when the host hands
    // its pending changes over, which it does before it takes the state.
    const auto handOver = [] (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock ignored;
        plugin.getStateInformation (ignored);
    };

    const auto first = instantiate();
    ASSERT_NE (first, nullptr);
    const int program = programNamed (*first, "Melodic / Mass Driver");
    ASSERT_GE (program, 0);
    first->setCurrentProgram (program);
    play (*first, 8);
    handOver (*first);
    auto* fine = byName (*first, "Waveform Reactor A Fine");
    ASSERT_NE (fine, nullptr);
    fine->setValueNotifyingHost (0.75f); // +0.5 of -1 ... +1 semitone
    play (*first, 8);
    handOver (*first);

    juce::MemoryBlock chunk;
    first->getStateInformation (chunk);
    std::vector<float> saved;
    for (auto* p : first->getParameters())
        saved.push_back (p->getValue());

    // (A host numbers an LV2 plug-in's programs in the order it finds its
    // presets, which may differ between instances: each is found by name.)
    const auto second = instantiate();
    ASSERT_NE (second, nullptr);
    second->setCurrentProgram (programNamed (*second, "Melodic / Mass Driver"));
    handOver (*second);
    for (size_t i = 0; i < saved.size(); ++i)
        second->getParameters()[(int) i]->setValue (saved[i]);
    handOver (*second);
    second->setStateInformation (chunk.getData(), (int) chunk.getSize());
    for (int round = 0; round < 3; ++round)
    {
        play (*second, 8);
        handOver (*second);
    }

    auto* reopenedFine = byName (*second, "Waveform Reactor A Fine");
    ASSERT_NE (reopenedFine, nullptr);
    EXPECT_NEAR (reopenedFine->getValue(), 0.75f, 1.0e-4f) << "the host is told the program's value, not the saved one";

    // Played: half a semitone above the program's own pitch, as saved.
    const auto programOnly = instantiate();
    ASSERT_NE (programOnly, nullptr);
    programOnly->setCurrentProgram (programNamed (*programOnly, "Melodic / Mass Driver"));
    play (*programOnly, 8);

    constexpr int a4 = 69;
    const auto from = (size_t) (0.3 * rate);
    const auto pitchOf = [&] (juce::AudioPluginInstance& plugin)
    {
        const auto take = play (plugin, 48, a4);
        return fundamental (take.left, rate, from, take.left.size());
    };
    const auto programPitch = pitchOf (*programOnly);
    const auto savedPitch = pitchOf (*first);
    const auto reopenedPitch = pitchOf (*second);
    EXPECT_NEAR (savedPitch / programPitch, std::pow (2.0, 0.5 / 12.0), 0.002)
        << "the edit is not heard in the first place: " << savedPitch << " Hz over " << programPitch << " Hz";
    EXPECT_NEAR (reopenedPitch / savedPitch, 1.0, 0.002)
        << "reopened at " << reopenedPitch << " Hz, saved at " << savedPitch << " Hz";
}

TEST_P (HostedPlugin, StateTakenFromOneInstancePlaysAlikeInAnother)
{
    // A factory patch of plain voices, so that two instances agree sample for
    // sample, chosen through the host; the host hands its change over with the
    // blocks that follow.
    const auto first = instantiate();
    ASSERT_NE (first, nullptr);
    const int program = programNamed (*first, "Melodic / Ion Injector");
    ASSERT_GE (program, 0);
    first->setCurrentProgram (program);
    play (*first, 8);
    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);
    // A restore starts the engine afresh, with the delay times and reverb
    // sizes at the patch's values rather than gliding there from the patch
    // before; the first instance is activated again to start alike.
    first->releaseResources();
    first->prepareToPlay (rate, blockSize);
    play (*first, 8);

    // The second instance goes through the same number of blocks before the note.
    const auto second = instantiate();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (state.getData(), (int) state.getSize());
    play (*second, 8);

    const auto heard = play (*first, 96, 57);
    const auto loaded = play (*second, 96, 57);
    ASSERT_GT (peak (heard.left), 0.05f);
    EXPECT_TRUE (allFinite (loaded.left) && allFinite (loaded.right));
    EXPECT_EQ (largestDifference (heard.left, loaded.left), 0.0f);
    EXPECT_EQ (largestDifference (heard.right, loaded.right), 0.0f);

    // The state carried something: a fresh instance plays the same note otherwise.
    const auto fresh = instantiate();
    ASSERT_NE (fresh, nullptr);
    play (*fresh, 8);
    EXPECT_GT (largestDifference (heard.left, play (*fresh, 96, 57).left), 0.05f);
}

INSTANTIATE_TEST_SUITE_P (Bundles, HostedPlugin, ::testing::ValuesIn (velunk::test::formats), velunk::test::formatName);
} // namespace
