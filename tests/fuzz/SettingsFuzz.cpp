// The settings check fuzzed against the framework's reader. Each input is the
// stand-alone host's settings file, put through the app's start as
// whatGoesWrong (editor/SettingsDifferential.h) describes; anything wrong
// stops the run, naming it. With VELUNK_FUZZ_SEED_DIR set, the settings file
// the host writes (its patch the one the patch rule looks for) is written
// into that folder first, to start a corpus from.

#include "editor/SettingsDifferential.h"

#include <cstdio>
#include <cstdlib>

namespace
{
struct Rig
{
    juce::ScopedJuceInitialiser_GUI init;
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("velunk-settings-fuzz-" + juce::String (juce::Random().nextInt64()));
    juce::File file = folder.getChildFile ("QORV Z-90.settings");
    std::string patch;

    Rig()
    {
        folder.createDirectory();
        juce::MemoryBlock state (300);
        juce::Random (70).fillBitsRandomly (state.getData(), state.getSize());
        patch = state.toBase64Encoding().toStdString();
    }
    ~Rig() { folder.deleteRecursively(); }

    void writeSeed (const juce::File& into)
    {
        juce::PropertiesFile host (into.getChildFile ("host.settings"), velunk::settings::hostSettingsOptions());
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "ALSA");
        host.setValue ("audioSetup", &setup);
        host.setValue ("filterState", juce::String (patch));
        host.setValue ("windowX", 12);
        host.setValue ("notes", juce::String::fromUTF8 ("\xe6\xa5\xbd & \"<\xce\xa9>\" \xf0\x9f\x8e\xb9"));
        host.save();
    }
};

Rig& rig()
{
    static Rig r;
    return r;
}
} // namespace

// libFuzzer's entry points.
extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    if (const char* seeds = std::getenv ("VELUNK_FUZZ_SEED_DIR"))
        rig().writeSeed (juce::File (seeds));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const std::string bytes (reinterpret_cast<const char*> (data), size);
    const auto wrong = velunk::test::whatGoesWrong (rig().file, bytes, rig().patch);
    if (! wrong.empty())
    {
        std::fprintf (stderr, "settings check: %s\n", wrong.c_str());
        std::abort();
    }
    return 0;
}
