#include "settings/AppSettings.h"

#include "frame/SafeXml.h"
#include "presets/UserFiles.h"
#include "settings/SettingsCheck.h"

#include <memory>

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
    }
    return *current;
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
