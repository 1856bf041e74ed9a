#include "settings/SettingsValues.h"

#include "frame/SafeXml.h"

namespace velunk::settings
{
namespace
{
bool isAudioSetup (const juce::String& text)
{
    const auto setup = safeXml::parse (text);
    return setup != nullptr && setup->hasTagName ("DEVICESETUP");
}

// A number the framework reads from the text's start (white space, a minus,
// digits), as it reads a window position; it reads any other text as 0.
bool startsWithNumber (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    if (*p == '-')
        ++p;
    return *p >= '0' && *p <= '9';
}

bool isAbsolutePath (const juce::String& text)
{
    return juce::File::isAbsolutePath (text);
}

// The host reads its input mute as a flag, and any text as one.
bool anyText (const juce::String&)
{
    return true;
}
} // namespace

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

bool isReadablePluginState (const juce::String& text)
{
    // The host takes the length before the dot as the framework's base 64
    // does, and makes a block that long before decoding into it.
    const auto dot = text.indexOfChar ('.');
    if (dot < 0)
        return false;
    const auto stated = text.substring (0, dot).getIntValue();
    if (stated <= 0 || (int64_t) stated > maxHostSettingsBytes)
        return false;

    juce::MemoryBlock block;
    if (! block.fromBase64Encoding (text) || block.getSize() == 0)
        return false;
    return safeXml::parseStateBlock (block.getData(), (int) block.getSize()) != nullptr;
}

const RestoredValues& hostRestoredValues()
{
    static const RestoredValues values {
        { "filterState", "saved patch", isReadablePluginState, "a new patch" },
        { "audioSetup", "audio set-up", isAudioSetup },
        { "windowX", "window position", startsWithNumber },
        { "windowY", "window position", startsWithNumber },
        { "shouldMuteInput", "input mute", anyText },
        { "lastStateFile", "last state file's name", isAbsolutePath },
    };
    return values;
}

} // namespace velunk::settings
