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

// The settings document of a file the safe reader takes, without the values
// whose markup it refuses (counted in refusedValues); null when it refuses
// the file as a whole. A value is kept as an attribute, or as the child
// element the safe reader has just read; the framework parses any attribute
// value that holds markup as XML, when it reads the host's audio set-up and
// whenever it writes the file back.
std::unique_ptr<juce::XmlElement> readSettings (const juce::File& file, int64_t maxBytes, int& refusedValues)
{
    juce::MemoryBlock data;
    if (! qorv::userFiles::readCapped (file, maxBytes, data))
        return {};
    auto xml = safeXml::parse (data.getData(), data.getSize());
    if (xml == nullptr || xml->getTagName() != "PROPERTIES")
        return {};

    for (auto* value = xml->getFirstChildElement(); value != nullptr;)
    {
        auto* next = value->getNextElement();
        const auto text = value->getStringAttribute ("val");
        if (text.containsChar ('<') && safeXml::parse (text) == nullptr)
        {
            xml->removeChildElement (value, true);
            ++refusedValues;
        }
        value = next;
    }
    return xml;
}

// Renamed within its folder: a rename opens nothing, so a pipe or a huge file
// moves as fast as any other, and it never replaces an earlier refused file.
bool moveAside (const juce::File& file)
{
    for (int n = 1; n < 1000; ++n)
    {
        const auto aside = file.getSiblingFile (file.getFileName() + refusedSuffix + (n > 1 ? "-" + juce::String (n) : juce::String()));
        if (aside.exists() || aside.isSymbolicLink())
            continue;
        return std::rename (file.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) == 0;
    }
    return false;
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
    int refusedValues = 0;
    return ! file.exists() || (readSettings (file, maxBytes, refusedValues) != nullptr && refusedValues == 0);
}

bool moveAsideUnlessReadable (const juce::File& file, int64_t maxBytes)
{
    if (file == juce::File() || ! file.exists())
        return true;

    int refusedValues = 0;
    const auto kept = readSettings (file, maxBytes, refusedValues);
    if (kept != nullptr && refusedValues == 0)
        return true;

    if (! moveAside (file))
        return false;
    if (kept != nullptr)
    {
        juce::MemoryOutputStream text;
        kept->writeTo (text);
        qorv::userFiles::writeReplacing (file, text.getData(), text.getDataSize());
    }
    return true;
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
