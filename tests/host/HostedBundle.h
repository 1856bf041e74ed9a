#pragma once

// A built plug-in bundle found and instantiated as a host does, through the
// framework's own VST3 or LV2 hosting: the fixture of the tests that reach the
// plug-in only through its bundles, run once per format. Each test source that
// includes it is told where the bundles are (or why one was not built).

#include "processor/NoteRender.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace velunk::test
{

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

inline const Format formats[] = {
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
inline void PrintTo (const Format& f, std::ostream* os)
{
    *os << f.name;
}

inline std::string formatName (const ::testing::TestParamInfo<Format>& format)
{
    return format.param.name;
}

class HostedBundle : public ::testing::TestWithParam<Format>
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

    // A new instance, prepared for the render tests' rate and block size.
    std::unique_ptr<juce::AudioPluginInstance> instantiate()
    {
        juce::String error;
        auto plugin = format->createInstanceFromDescription (description, render::rate, render::blockSize, error);
        EXPECT_NE (plugin, nullptr) << error;
        if (plugin != nullptr)
            plugin->prepareToPlay (render::rate, render::blockSize);
        return plugin;
    }

    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
};

} // namespace velunk::test
