#include "editor/AppSettings.h"

#include "frame/SafeXml.h"
#include "presets/UserFiles.h"

#include <cstdio>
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

juce::File usableSettingsFile (const juce::File& file)
{
    return moveAsideUnlessReadable (file, maxSettingsBytes) ? file : juce::File();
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

bool isReadableSettingsFile (const juce::File& file, int64_t maxBytes)
{
    if (! file.exists())
        return true;

    juce::MemoryBlock data;
    if (! qorv::userFiles::readCapped (file, maxBytes, data))
        return false;
    const auto xml = safeXml::parse (data.getData(), data.getSize());
    if (xml == nullptr || xml->getTagName() != "PROPERTIES")
        return false;

    // A value is kept as an attribute, or as the child element the safe
    // reader has just read; the framework parses any attribute value as XML
    // when it reads the audio set-up and when it writes the file back.
    for (auto* value : xml->getChildIterator())
    {
        const auto text = value->getStringAttribute ("val");
        if (text.containsChar ('<') && safeXml::parse (text) == nullptr)
            return false;
    }
    return true;
}

bool moveAsideUnlessReadable (const juce::File& file, int64_t maxBytes)
{
    if (file == juce::File() || isReadableSettingsFile (file, maxBytes))
        return true;

    // A rename within the folder: it opens nothing, so a pipe or a huge file
    // moves as fast as any other, and never replaces an earlier refused file.
    for (int n = 1; n < 1000; ++n)
    {
        const auto aside = file.getSiblingFile (file.getFileName() + refusedSuffix + (n > 1 ? "-" + juce::String (n) : juce::String()));
        if (aside.exists() || aside.isSymbolicLink())
            continue;
        return std::rename (file.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) == 0;
    }
    return false;
}

juce::PropertiesFile::Options hostSettingsOptions()
{
    // As the framework's stand-alone application sets them up.
    juce::PropertiesFile::Options options;
    options.applicationName = JucePlugin_Name;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
   #if JUCE_LINUX || JUCE_BSD
    options.folderName = "~/.config";
   #endif
    return options;
}

} // namespace velunk::settings
