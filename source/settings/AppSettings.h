#pragma once

#include "settings/SettingsValues.h"

#include <juce_data_structures/juce_data_structures.h>

// The application's own settings, apart from the patch: one properties file
// "VELUNK.settings" in the folder "VELUNK" of the user's settings (on Linux
// the configuration folder, on macOS Application Support). It outlives every
// editor and processor. Message thread only.
namespace velunk::settings
{

// The settings file, made on first use and checked (checkSettingsFile). It
// follows the user's folder as the environment names it, so a changed HOME
// gets a file of its own. One that failed and could not be moved aside is
// read as far as it can be, and not saved this run. A plug-in's editor asks
// for it before it takes the notice.
juce::PropertiesFile& appSettings();

// The check of a settings file, the app's own or its host's, as a start
// makes it: moveAsideUnlessReadable (SettingsCheck.h), and its result. Then
// a notice on each copy of the file that no notice shown has named
// (tellOfCopiesNotTold).
bool checkSettingsFile (const juce::File& file, int64_t maxBytes, const RestoredValues& restored = {},
                        juce::StringPairArray* readInstead = nullptr);

// The notice on settings files moved aside, for the editor that shows it.
// The copies it names are recorded in this file as told, and no later start
// tells of them again. A start that ends before its editor shows the notice
// leaves them to the next.
juce::String takeNotice();

// The option read from the file (its key and default in SettingsValues.h).
bool loadWithSavedLook();

// Stores the value and writes the file at once when it changed.
void setLoadWithSavedLook (bool on);

} // namespace velunk::settings
