#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velunk
{

// The dialog that names a module's settings as a user preset: an alert
// window of its own (no parent), entered modally and asynchronously, deleted
// by its callback in every case. Save with a name calls save, which stores
// the preset and says whether it was written; a failed save opens the dialog
// again with the name as typed and says that it failed. A blank name, a name
// no file can be made of, Cancel and Escape store nothing.
void openPresetSaveDialog (const juce::String& key, const juce::String& type,
                           std::function<bool (const juce::String& name)> save,
                           const juce::String& typedName = {}, bool failed = false);

} // namespace velunk
