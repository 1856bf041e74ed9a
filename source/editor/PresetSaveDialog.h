#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velunk
{

// The dialog that names a module's settings as a user preset: an alert
// window of its own (no parent), entered modally and asynchronously, deleted
// by its callback in every case. Save with a name calls save, which stores
// the preset and says whether it was written. Save never just closes without
// a preset stored: a name that cannot be used (blank among them) opens the
// dialog again with the name as typed and says why, and so does a failed
// save. Cancel and Escape store nothing. complaint, when given, is said above
// the usual message.
//
// A name that would replace a preset saved under another name (the legal file
// name step made both the same) is asked about first: the dialog opens again
// saying so, and a second Save of the same name replaces it. A name saved
// under a changed file name is told in a message of its own.
void openPresetSaveDialog (const juce::String& key, const juce::String& type,
                           std::function<bool (const juce::String& name)> save, const juce::String& typedName = {},
                           const juce::String& complaint = {}, const juce::String& replaceAgreed = {});

} // namespace velunk
