#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

// The values the app and the stand-alone host read from their settings
// files: where the host keeps its file, what it restores at start, whether
// each can be read there, and the app's own options. The host passes over a
// value it cannot read without a word, and writes over it at quit. So the
// settings check keeps such a file as it was (SettingsCheck.h).
namespace velunk::settings
{

// The stand-alone host's settings ("~/.config/QORV Z-90.settings" on Linux),
// kept by the framework's host under these options. At most this many bytes:
// a plug-in state block in base 64 and the audio set-up fit.
juce::PropertiesFile::Options hostSettingsOptions();
constexpr int64_t maxHostSettingsBytes = 8 * 1024 * 1024;

// A value a settings file's reader restores: its name, how the user knows
// it, whether its reader can read a text, and what the app starts on
// without it, when that is something ("a new patch").
struct RestoredValue
{
    const char* name;
    const char* toldAs;
    bool (*readable) (const juce::String& text);
    const char* instead = nullptr;
};
using RestoredValues = std::vector<RestoredValue>;

// The stand-alone host's, the patch first, as the host reads each:
// - "filterState": the plug-in state block in the framework's base 64,
//   decoded by the host and then read by the processor's state reader;
// - "audioSetup": XML, a "DEVICESETUP" element;
// - the window position: a number at the start of each text;
// - the input mute: any text;
// - "lastStateFile": an absolute path.
// An empty value counts as not saved. A file too full to keep everything
// keeps these first.
const RestoredValues& hostRestoredValues();

// Whether the host's decoding and the processor's state reader both take
// this text, so the processor loads the state. A stated length no settings
// file can fill counts as unreadable: the host would allocate it.
bool isReadablePluginState (const juce::String& text);

// The app's own option (its file in AppSettings.h): whether opening a
// library patch also brings the finish and cable colours saved in it. When
// not, the current ones are written into the loaded patch.
constexpr const char* loadWithSavedLookKey = "loadWithSavedLook";
constexpr bool loadWithSavedLookDefault = true;

// The copies of settings files moved aside that the user was told of, in the
// app's own file. A line for each settings file: its full path, a tab, then
// "number:size:written" for each copy (MovedCopy, SettingsCheck.h),
// separated by spaces.
constexpr const char* toldCopiesKey = "toldCopies";

} // namespace velunk::settings
