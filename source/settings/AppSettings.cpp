#include "settings/AppSettings.h"

#include "frame/SafeXml.h"
#include "presets/UserFiles.h"
#include "settings/SettingsCheck.h"

#include <map>
#include <memory>
#include <set>
#include <tuple>

namespace velunk::settings
{
namespace
{
// Far above anything this file holds; a larger one is not ours.
constexpr int64_t maxSettingsBytes = 64 * 1024;

juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "VELUNK";
    options.filenameSuffix = "settings";
    options.folderName = "VELUNK";
    options.osxLibrarySubFolder = "Application Support";
    return options;
}

// The file, checked first; one that failed and could not be moved aside is
// not read or written this run, and what could be read from it is used.
std::unique_ptr<juce::PropertiesFile> checkedSettingsFile (const juce::File& file,
                                                           const juce::PropertiesFile::Options& options)
{
    juce::StringPairArray readInstead;
    if (moveAsideUnlessReadable (file, maxSettingsBytes, {}, &readInstead))
        return std::make_unique<juce::PropertiesFile> (file, options);
    auto unsavedOptions = options;
    unsavedOptions.doNotSave = true;
    auto unsaved = std::make_unique<juce::PropertiesFile> (juce::File(), unsavedOptions);
    unsaved->getAllProperties().addArray (readInstead);
    return unsaved;
}

// The copies told, by settings file (its full path): each by number, size
// and when it was written.
using Copy = std::tuple<int, int64_t, int64_t>;
using ToldCopies = std::map<juce::String, std::set<Copy>>;

Copy copyOf (const MovedCopy& copy)
{
    return { copy.number, copy.size, copy.written };
}

// Read as the app writes it; a line that does not read so is passed over. A
// few settings files at most have copies: the host's, the app's, and the
// app's in another folder the environment named.
constexpr size_t maxRecordedFiles = 4;

ToldCopies readRecord (const juce::PropertySet& settings)
{
    ToldCopies record;
    for (const auto& line : juce::StringArray::fromLines (settings.getValue (toldCopiesKey)))
    {
        const auto tab = line.lastIndexOfChar ('\t');
        const auto path = line.substring (0, tab);
        if (tab < 0 || ! juce::File::isAbsolutePath (path)
            || (record.size() >= maxRecordedFiles && record.count (path) == 0))
            continue;
        auto& copies = record[path];
        for (const auto& entry : juce::StringArray::fromTokens (line.substring (tab + 1), " ", ""))
        {
            const auto fields = juce::StringArray::fromTokens (entry, ":", "");
            if (fields.size() == 3)
                copies.emplace ((int) safeXml::readInteger (fields[0]), safeXml::readInteger (fields[1]),
                                safeXml::readInteger (fields[2]));
        }
    }
    return record;
}

void writeRecord (juce::PropertiesFile& settings, const ToldCopies& record)
{
    juce::StringArray lines;
    for (const auto& [path, copies] : record)
    {
        juce::StringArray entries;
        for (const auto& [number, size, written] : copies)
            entries.add (juce::String (number) + ":" + juce::String (size) + ":" + juce::String (written));
        if (! entries.isEmpty())
            lines.add (path + "\t" + entries.joinIntoString (" "));
    }
    const auto text = lines.joinIntoString ("\n");
    if (text == settings.getValue (toldCopiesKey))
        return;
    if (text.isEmpty())
        settings.removeValue (toldCopiesKey);
    else
        settings.setValue (toldCopiesKey, text);
    settings.saveIfNeeded();
}

void tellOfCopiesNotToldIn (const juce::PropertySet& settings, const juce::File& file, int64_t maxBytes,
                            const RestoredValues& restored)
{
    const auto record = readRecord (settings);
    const auto told = record.find (file.getFullPathName());
    tellOfCopiesNotTold (file, maxBytes, restored,
                         [&] (const MovedCopy& copy)
                         { return told != record.end() && told->second.count (copyOf (copy)) > 0; });
}

// Only copies still there stay recorded, so the record stays as small as
// the folder's copies.
void recordAsTold (const std::vector<MovedCopy>& copies)
{
    auto& settings = appSettings();
    auto record = readRecord (settings);
    for (const auto& copy : copies)
        record[copy.file.getFullPathName()].insert (copyOf (copy));
    ToldCopies present;
    for (const auto& [path, told] : record)
        for (const auto& copy : copiesOf (juce::File (path)))
            if (told.count (copyOf (copy)) > 0)
                present[path].insert (copyOf (copy));
    writeRecord (settings, present);
}
} // namespace

juce::PropertiesFile& appSettings()
{
    static std::unique_ptr<juce::PropertiesFile> current;
    static juce::File currentFolder;

    const auto folder = qorv::userFiles::settingsFolder();
    if (current == nullptr || folder != currentFolder)
    {
        if (current != nullptr)
            current->saveIfNeeded();

        const auto options = settingsOptions();
        const auto file = folder.getChildFile (options.applicationName + "." + options.filenameSuffix);
        current = checkedSettingsFile (file, options);
        currentFolder = folder;
        tellOfCopiesNotToldIn (*current, file, maxSettingsBytes, {});
    }
    return *current;
}

bool checkSettingsFile (const juce::File& file, int64_t maxBytes, const RestoredValues& restored,
                        juce::StringPairArray* readInstead)
{
    const bool readable = moveAsideUnlessReadable (file, maxBytes, restored, readInstead);
    tellOfCopiesNotToldIn (appSettings(), file, maxBytes, restored);
    return readable;
}

juce::String takeNotice()
{
    auto notice = takePendingNotice();
    if (! notice.copies.empty())
        recordAsTold (notice.copies);
    return notice.text;
}

bool loadWithSavedLook()
{
    auto& file = appSettings();
    if (! file.containsKey (loadWithSavedLookKey))
        return loadWithSavedLookDefault;
    return safeXml::readFlag (juce::var (file.getValue (loadWithSavedLookKey)));
}

void setLoadWithSavedLook (bool on)
{
    if (appSettings().containsKey (loadWithSavedLookKey) && loadWithSavedLook() == on)
        return;
    auto& file = appSettings();
    file.setValue (loadWithSavedLookKey, on);
    file.saveIfNeeded();
}

} // namespace velunk::settings
