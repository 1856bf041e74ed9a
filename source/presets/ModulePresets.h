#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace qorv
{

// A named set of knob values for one module. Suffixes are parameter IDs with
// the module key left off (".timbre", "1.mode", "A.root"), so one preset
// applies to any instance of its kind.
struct ModulePreset
{
    const char* name;
    std::vector<std::pair<const char*, float>> values;
};

// The factory presets of a module kind by its code ("osc", "env", ...), or a
// shared empty list for any other text (module keys, "midi", "out", "loop",
// "prg", ""). The reference stays valid for the life of the process.
const std::vector<ModulePreset>& modulePresetsFor (const juce::String& kind);

} // namespace qorv
