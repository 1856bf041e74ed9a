// The built plug-in as hosts meet it: each bundle loaded through JUCE's own
// VST3 or LV2 hosting, described, played, and its state carried from one
// instance into another. The engine is not linked here: all that is known of
// the plug-in comes through the bundle.

#include <modules/SoundMeasures.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
using velunk::test::allFinite;
using velunk::test::fundamental;
using velunk::test::peak;

constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int processorParameters = 4149;
constexpr int factoryPrograms = 112;

// One plug-in format: its bundle as built, or why it was not built.
struct Format
{
    const char* name;
    const char* bundle; // nullptr when the format was not built
    const char* missing;
    // What the format's wrapper adds to the processor's own parameters:
    // VST3 a bypass and the program-change parameter, LV2 a bypass (its
    // "enabled" port).
    int addedParameters;
};

const Format formats[] = {
#ifdef VELUNK_VST3_BUNDLE
    { "VST3", VELUNK_VST3_BUNDLE, "", 2 },
#else
    { "VST3", nullptr, VELUNK_VST3_MISSING, 2 },
#endif
#ifdef VELUNK_LV2_BUNDLE
    { "LV2", VELUNK_LV2_BUNDLE, "", 1 },
#else
    { "LV2", nullptr, VELUNK_LV2_MISSING, 1 },
#endif
};

// Test names and messages show a format by its name.
void PrintTo (const Format& f, std::ostream* os)
{
    *os << f.name;
}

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

float maxDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    float d = a.size() == b.size() ? 0.0f : INFINITY;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        d = std::max (d, std::abs (a[i] - b[i]));
    return d;
}

int programNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        if (plugin.getProgramName (i) == name)
            return i;
    return -1;
}

class HostedPlugin : public ::testing::TestWithParam<Format>
{
protected:
    // Finds the plug-in in its bundle, as a host's scan does. A format that
    // was built must load.
    void SetUp() override
    {
        const auto& f = GetParam();
        if (f.bundle == nullptr)
            GTEST_SKIP() << "the " << f.name << " plug-in was not built: " << f.missing;

        const juce::File bundle (juce::String::fromUTF8 (f.bundle));
        ASSERT_TRUE (bundle.isDirectory()) << "the built bundle is missing: " << bundle.getFullPathName();

        juce::OwnedArray<juce::PluginDescription> found;
        if (juce::String (f.name) == "VST3")
        {
            format = std::make_unique<juce::VST3PluginFormat>();
            format->findAllTypesForFile (found, bundle.getFullPathName());
        }
        else
        {
            // LV2 hosts find plug-ins by URI in the folders they search.
            format = std::make_unique<juce::LV2PluginFormat>();
            const auto uris = format->searchPathsForPlugins (bundle.getParentDirectory().getFullPathName(), false);
            ASSERT_TRUE (uris.contains (VELUNK_LV2_URI))
                << "no plug-in " << VELUNK_LV2_URI << " in " << bundle.getFullPathName()
                << "; found: " << uris.joinIntoString (", ");
            format->findAllTypesForFile (found, VELUNK_LV2_URI);
        }
        ASSERT_EQ (found.size(), 1) << "the bundle does not load: " << bundle.getFullPathName();
        description = *found[0];
    }

    // A new instance, prepared for 48 kHz and 512-sample blocks.
    std::unique_ptr<juce::AudioPluginInstance> instantiate()
    {
        juce::String error;
        auto plugin = format->createInstanceFromDescription (description, rate, blockSize, error);
        EXPECT_NE (plugin, nullptr) << error;
        if (plugin != nullptr)
            plugin->prepareToPlay (rate, blockSize);
        return plugin;
    }

    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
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
    EXPECT_EQ (maxDifference (heard.left, loaded.left), 0.0f);
    EXPECT_EQ (maxDifference (heard.right, loaded.right), 0.0f);

    // The state carried something: a fresh instance plays the same note otherwise.
    const auto fresh = instantiate();
    ASSERT_NE (fresh, nullptr);
    play (*fresh, 8);
    EXPECT_GT (maxDifference (heard.left, play (*fresh, 96, 57).left), 0.05f);
}

INSTANTIATE_TEST_SUITE_P (Bundles, HostedPlugin, ::testing::ValuesIn (formats),
                          [] (const ::testing::TestParamInfo<Format>& format)
                          { return std::string (format.param.name); });
} // namespace
