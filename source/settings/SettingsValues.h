#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

// The values the app and the stand-alone host read from their settings
// files: where the host keeps its file, what it restores from it at start and
// whether each can be read there, and the app's own option. A value that is
// present but cannot be read would be passed over without a word and then
// written over at quit (the patch by a first start's roll), so the settings
// check keeps the file as it was instead (see SettingsCheck.h). This knows
// only the framework's host and the state reader.
namespace velunk::settings
{

// The stand-alone host's settings ("~/.config/QORV Z-90.settings" on Linux),
// which the framework's host keeps under these options, and the most it may
// hold: its plug-in state block in base 64 and the audio set-up.
juce::PropertiesFile::Options hostSettingsOptions();
constexpr int64_t maxHostSettingsBytes = 8 * 1024 * 1024;

// A value a settings file's reader restores: its name, how the user knows
// it, whether a text of it can be read as that reader reads it, and what the
// app starts on without it, when it is something ("a new patch").
struct RestoredValue
{
    const char* name;
    const char* toldAs;
    bool (*readable) (const juce::String& text);
    const char* instead = nullptr;
};
using RestoredValues = std::vector<RestoredValue>;

// The stand-alone host's, the patch first: "filterState", the plug-in state
// block in the framework's base 64, read as the host decodes it and then by
// the processor's own state reader; "audioSetup", which the host parses as
// XML and its device manager takes only as a "DEVICESETUP" element; the
// window position, a number at the start of each text; the input mute, any
// text; "lastStateFile", which the framework takes only as an absolute path.
// An empty value counts as not saved. These are the values the settings
// salvage keeps first when a file holds more than it can keep.
const RestoredValues& hostRestoredValues();

// Whether the host's decoding of a saved plug-in state and the processor's
// state reader both take this text, so that the processor loads the state
// (repairing what its loading repairs). A stated length no settings file can
// fill (the host would allocate it) counts as unreadable.
bool isReadablePluginState (const juce::String& text);

// The app's own option (its file in AppSettings.h): whether opening a
// library patch also brings the finish and cable colours
// saved in it (when not, the current ones are written into the loaded patch).
constexpr const char* loadWithSavedLookKey = "loadWithSavedLook";
constexpr bool loadWithSavedLookDefault = true;

// The copies of settings files moved aside that the user has been told of,
// kept in the app's own file: a line for each settings file, its full path,
// a tab, then "number:size:written" for each copy (MovedCopy in
// SettingsCheck.h), separated by spaces.
constexpr const char* toldCopiesKey = "toldCopies";

} // namespace velunk::settings
