#include "editor/AppSettings.h"

#include "frame/SafeXml.h"
#include "presets/UserFiles.h"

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

// The framework's reader follows document type declarations and blocks on a
// pipe: it only sees a file the safe reader took as a plain settings document.
bool isReadableSettingsFile (const juce::File& file)
{
    if (! file.exists())
        return true;

    juce::MemoryBlock data;
    if (! qorv::userFiles::readCapped (file, maxSettingsBytes, data))
        return false;
    const auto xml = safeXml::parse (data.getData(), data.getSize());
    return xml != nullptr && xml->getTagName() == "PROPERTIES";
}

juce::File usableSettingsFile (const juce::File& file)
{
    if (isReadableSettingsFile (file))
        return file;
    if (qorv::userFiles::isRegularFile (file) && file.deleteFile())
        return file;
    return {};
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
        current = std::make_unique<juce::PropertiesFile> (usableSettingsFile (file), options);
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
