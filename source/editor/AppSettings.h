#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The application's own settings, apart from the patch: one properties file
// "VELUNK.settings" in the folder "VELUNK" of the user's settings (on Linux
// the configuration folder, on macOS Application Support). It outlives every
// editor and processor. Message thread only.
namespace velunk::settings
{

// Whether opening a library patch also brings the finish and cable colours
// saved in it (when not, the current ones are written into the loaded patch).
constexpr const char* loadWithSavedLookKey = "loadWithSavedLook";
constexpr bool loadWithSavedLookDefault = true;

// The settings file, made on first use. It follows the user's folder as the
// environment names it, so a changed HOME gets a file of its own. A file the
// framework could not read safely (too large, not a plain settings document,
// or no regular file) is not read: a regular one is replaced by the defaults,
// anything else leaves the settings unsaved for this run.
juce::PropertiesFile& appSettings();

bool loadWithSavedLook();

// Stores the value and writes the file at once when it changed.
void setLoadWithSavedLook (bool on);

} // namespace velunk::settings
