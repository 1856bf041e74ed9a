// The check the app runs on the host's settings file before the framework's
// host reads it, as it meets the file at start: a file far over the cap (only
// its size is looked at), the largest file the app writes itself (read whole
// once by the safe reader), the same behind a byte-order mark (refused whole,
// then read value by value and written back) and a file of the cap's size
// that holds nothing readable. "bytesRead" counts what the check read.

#include <editor/AppSettings.h>

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#if ! JUCE_WINDOWS
#include <unistd.h>
#endif

namespace
{
namespace settings = velunk::settings;

struct Folder
{
    juce::ScopedJuceInitialiser_GUI init;
    juce::TemporaryFile folder;
    juce::File file;

    Folder()
    {
        folder.getFile().createDirectory();
        file = folder.getFile().getChildFile ("QORV Z-90.settings");
    }
    ~Folder() { folder.getFile().deleteRecursively(); }
};

// A settings file as the host writes it, its plug-in state of stateBytes.
std::string writtenSettings (const juce::File& file, size_t stateBytes)
{
    juce::MemoryBlock state (stateBytes);
    juce::Random (7).fillBitsRandomly (state.getData(), state.getSize());
    juce::PropertiesFile host (file, settings::hostSettingsOptions());
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "ALSA");
    host.setValue ("audioSetup", &setup);
    host.setValue ("filterState", state.toBase64Encoding());
    host.save();
    return file.loadFileAsString().toStdString();
}

void checkEach (benchmark::State& state, Folder& f, const std::function<void()>& make)
{
    int64_t bytes = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        make();
        bytes = f.file.getSize();
        state.ResumeTiming();
        benchmark::DoNotOptimize (settings::moveAsideUnlessReadable (f.file, settings::maxHostSettingsBytes));
        state.PauseTiming();
        for (auto& aside : f.folder.getFile().findChildFiles (juce::File::findFiles, false, "*.refused*"))
            aside.deleteFile();
        settings::takeNotice();
        state.ResumeTiming();
    }
    state.counters["MB"] = (double) bytes / 1.0e6;
    state.counters["bytesRead"] = bytes <= settings::maxHostSettingsBytes ? (double) bytes : 0.0;
}

void BM_SettingsCheck_Sparse200MB (benchmark::State& state)
{
    Folder f;
    checkEach (state, f,
               [&]
               {
                   f.file.replaceWithText ("<PROPERTIES>");
#if ! JUCE_WINDOWS
                   ::truncate (f.file.getFullPathName().toRawUTF8(), 200 * 1024 * 1024);
#endif
               });
}
BENCHMARK (BM_SettingsCheck_Sparse200MB)->Unit (benchmark::kMicrosecond);

void BM_SettingsCheck_LargestWritten (benchmark::State& state)
{
    Folder f;
    const auto text = writtenSettings (f.file, 5 * 1024 * 1024);
    checkEach (state, f, [&] { f.file.replaceWithText (text); });
}
BENCHMARK (BM_SettingsCheck_LargestWritten)->Unit (benchmark::kMillisecond);

void BM_SettingsCheck_LargestBehindAByteOrderMark (benchmark::State& state)
{
    Folder f;
    const auto text = "\xef\xbb\xbf" + writtenSettings (f.file, 5 * 1024 * 1024);
    checkEach (state, f, [&] { f.file.replaceWithData (text.data(), text.size()); });
}
BENCHMARK (BM_SettingsCheck_LargestBehindAByteOrderMark)->Unit (benchmark::kMillisecond);

void BM_SettingsCheck_CapOfUnreadableText (benchmark::State& state)
{
    Folder f;
    const std::string text = "<VALUE name=\"" + std::string ((size_t) settings::maxHostSettingsBytes - 20, 'x');
    checkEach (state, f, [&] { f.file.replaceWithData (text.data(), text.size()); });
}
BENCHMARK (BM_SettingsCheck_CapOfUnreadableText)->Unit (benchmark::kMillisecond);
} // namespace
