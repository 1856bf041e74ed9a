// The settings check fuzzed against the framework's reader. Each input is the
// stand-alone host's settings file, put through the app's start as
// whatGoesWrong (settings/SettingsDifferential.h) describes; anything wrong
// stops the run, naming it. With VELUNK_FUZZ_SEED_DIR set, the settings file
// the host writes (its patch the one the patch rule looks for) is written
// into that folder first, to start a corpus from.

#include "settings/SettingsDifferential.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// The files live in memory where the system offers a folder there: a refused
// input's copy takes the file's place through a write synced to the disk,
// which on a disk costs far more than the check itself.
juce::File workFolder()
{
    const juce::File memory ("/dev/shm");
    return memory.isDirectory() && memory.hasWriteAccess() ? memory
                                                           : juce::File::getSpecialLocation (juce::File::tempDirectory);
}

struct Rig
{
    juce::ScopedJuceInitialiser_GUI init;
    juce::File folder = workFolder().getChildFile ("velunk-settings-fuzz-" + juce::String (juce::Random().nextInt64()));
    juce::File file = folder.getChildFile ("QORV Z-90.settings");
    std::string patch = velunk::test::patchToDamage().toStdString();

    Rig() { folder.createDirectory(); }
    ~Rig() { folder.deleteRecursively(); }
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
    rig();
    if (const char* seeds = std::getenv ("VELUNK_FUZZ_SEED_DIR"))
        velunk::test::writeHostSettings (juce::File (seeds).getChildFile ("host.settings"));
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
