// The check the app runs on the host's settings file before the framework's
// host reads it, as it meets the file at start: a file far over the cap (only
// its size is looked at), the largest file the app writes itself (read whole
// once by the safe reader), the same behind a byte-order mark (refused whole,
// then read value by value and written back), a file of the cap's size that
// holds nothing readable, files of many small values behind a byte-order
// mark (salvaged value by value), with the start after that: the check and
// the framework's reader on what the salvage left, the same values
// well-formed, started twice, and the slowest file the check passes whole.
// "bytesRead" counts what the check read; "copyPasses" whether what the
// salvage left passes.

#include <processor/PluginProcessor.h>
#include <settings/SettingsCheck.h>
#include <settings/SettingsValues.h>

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

// Times the check on what make leaves, and with thenRead, the framework's
// reader after it.
void checkEach (benchmark::State& state, Folder& f, const std::function<void()>& make, bool thenRead = false)
{
    int64_t bytes = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        make();
        bytes = f.file.getSize();
        state.ResumeTiming();
        benchmark::DoNotOptimize (settings::moveAsideUnlessReadable (f.file, settings::maxHostSettingsBytes));
        if (thenRead)
            benchmark::DoNotOptimize (
                juce::PropertiesFile (f.file, settings::hostSettingsOptions()).getAllProperties().size());
        state.PauseTiming();
        for (auto& aside : f.folder.getFile().findChildFiles (juce::File::findFiles, false, "*.refused*"))
            aside.deleteFile();
        settings::takePendingNotice();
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

// The host's file with count more small values, behind a byte-order mark.
std::string manyValues (const juce::File& file, int count)
{
    auto text = writtenSettings (file, 30000);
    std::string values;
    for (int i = 0; i < count; ++i)
        values += "  <VALUE name=\"v" + std::to_string (i) + "\" val=\"" + std::to_string (i) + "\"/>\r\n";
    text.insert (text.find ("</PROPERTIES>"), values);
    return "\xef\xbb\xbf" + text;
}

void manyValueCounts (benchmark::internal::Benchmark* b)
{
    b->Arg (10000)->Arg (40000)->Arg (80000)->Unit (benchmark::kMillisecond)->Iterations (2);
}

void BM_SettingsCheck_SalvageOfManyValues (benchmark::State& state)
{
    Folder f;
    const auto text = manyValues (f.file, (int) state.range (0));
    checkEach (state, f, [&] { f.file.replaceWithData (text.data(), text.size()); });
    f.file.replaceWithData (text.data(), text.size());
    settings::moveAsideUnlessReadable (f.file, settings::maxHostSettingsBytes);
    state.counters["copyPasses"] = settings::isReadableSettingsFile (f.file, settings::maxHostSettingsBytes) ? 1 : 0;
    settings::takePendingNotice();
}
BENCHMARK (BM_SettingsCheck_SalvageOfManyValues)->Apply (manyValueCounts);

// The start after that salvage: the check, then the framework's reader.
void BM_SettingsCheck_StartAfterSalvageOfManyValues (benchmark::State& state)
{
    Folder f;
    const auto text = manyValues (f.file, (int) state.range (0));
    f.file.replaceWithData (text.data(), text.size());
    settings::moveAsideUnlessReadable (f.file, settings::maxHostSettingsBytes);
    settings::takePendingNotice();
    juce::MemoryBlock left;
    f.file.loadFileAsData (left);
    checkEach (
        state, f, [&] { f.file.replaceWithData (left.getData(), left.getSize()); }, true);
}
BENCHMARK (BM_SettingsCheck_StartAfterSalvageOfManyValues)->Apply (manyValueCounts);

// The check as the app makes it at every start, on the file a quit leaves:
// the saved patch (factory program arg) decoded and read by the state reader
// to see that it can be read. "stateKB" is the state block's size.
void BM_SettingsCheck_SavedPatchAsTheAppStarts (benchmark::State& state)
{
    Folder f;
    juce::MemoryBlock block;
    {
        VelunkProcessor processor;
        processor.setCurrentProgram ((int) state.range (0));
        processor.getStateInformation (block);
    }
    {
        juce::PropertiesFile host (f.file, settings::hostSettingsOptions());
        host.setValue ("filterState", block.toBase64Encoding());
        host.setValue ("windowX", 12);
        host.save();
    }
    for (auto _ : state)
        benchmark::DoNotOptimize (
            settings::moveAsideUnlessReadable (f.file, settings::maxHostSettingsBytes, settings::hostRestoredValues()));
    state.counters["stateKB"] = (double) block.getSize() / 1024.0;
    state.counters["passed"] = settings::takePendingNotice().text.isEmpty() ? 1 : 0;
}
BENCHMARK (BM_SettingsCheck_SavedPatchAsTheAppStarts)->Arg (0)->Arg (5)->Arg (50)->Unit (benchmark::kMillisecond);

// A host's file of count more small values, well-formed: at the first start
// the check and the framework's reader, then the next start on what that
// left. "values" counts what the framework's reader was given at each.
void BM_SettingsCheck_StartsOfManyWholeValues (benchmark::State& state)
{
    Folder f;
    const auto text = manyValues (f.file, (int) state.range (0)).substr (3); // no byte-order mark
    double first = 0.0, next = 0.0;
    int firstValues = 0, nextValues = 0;
    for (auto _ : state)
    {
        f.file.replaceWithData (text.data(), text.size());
        for (auto* start : { &first, &next })
        {
            const auto began = juce::Time::getMillisecondCounterHiRes();
            settings::moveAsideUnlessReadable (f.file, settings::maxHostSettingsBytes);
            const auto values =
                juce::PropertiesFile (f.file, settings::hostSettingsOptions()).getAllProperties().size();
            *start += juce::Time::getMillisecondCounterHiRes() - began;
            (start == &first ? firstValues : nextValues) = values;
        }
        state.PauseTiming();
        for (auto& aside : f.folder.getFile().findChildFiles (juce::File::findFiles, false, "*.refused*"))
            aside.deleteFile();
        settings::takePendingNotice();
        state.ResumeTiming();
    }
    state.counters["first_ms"] = first / (double) state.iterations();
    state.counters["next_ms"] = next / (double) state.iterations();
    state.counters["values"] = firstValues;
    state.counters["nextValues"] = nextValues;
}
BENCHMARK (BM_SettingsCheck_StartsOfManyWholeValues)
    ->Arg (0)
    ->Arg (1000)
    ->Arg (20000)
    ->Arg (32760)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (2);

// The slowest file the check passes to the framework's reader: as many
// values as it takes at once, their names as long in all as it takes, each
// sharing all but its last characters with the others (the reader compares
// each name with those before it), read as the app starts.
void BM_SettingsCheck_StartAtTheReadersLimit (benchmark::State& state)
{
    Folder f;
    const auto nameLength = (size_t) (settings::maxReadNameBytes / settings::maxReadValues);
    std::string text = "<PROPERTIES>";
    for (int i = 0; i < settings::maxReadValues; ++i)
    {
        const auto number = std::to_string (i);
        text += "<VALUE name=\"" + std::string (nameLength - number.size(), 'n') + number + "\" val=\"1\"/>";
    }
    text += "</PROPERTIES>";
    int values = 0;
    bool passed = false;
    for (auto _ : state)
    {
        state.PauseTiming();
        f.file.replaceWithData (text.data(), text.size());
        state.ResumeTiming();
        settings::moveAsideUnlessReadable (f.file, settings::maxHostSettingsBytes);
        values = juce::PropertiesFile (f.file, settings::hostSettingsOptions()).getAllProperties().size();
        state.PauseTiming();
        passed = settings::takePendingNotice().text.isEmpty();
        state.ResumeTiming();
    }
    state.counters["values"] = values;
    state.counters["passed"] = passed ? 1 : 0;
}
BENCHMARK (BM_SettingsCheck_StartAtTheReadersLimit)->Unit (benchmark::kMillisecond);

void BM_SettingsCheck_CapOfUnreadableText (benchmark::State& state)
{
    Folder f;
    const std::string text = "<VALUE name=\"" + std::string ((size_t) settings::maxHostSettingsBytes - 20, 'x');
    checkEach (state, f, [&] { f.file.replaceWithData (text.data(), text.size()); });
}
BENCHMARK (BM_SettingsCheck_CapOfUnreadableText)->Unit (benchmark::kMillisecond);
} // namespace
