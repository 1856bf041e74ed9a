#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace presets
{

// The seven fixed module arrangements a factory patch can name. A patch brings
// no cables or case list of its own: its layout does.
enum class PatchLayout : std::int32_t
{
    Keys = 0,
    Sequencer = 1,
    Drone = 2,
    Effects = 3,
    Rotor = 4,
    SpectralVoice = 5,
    Rhythm = 6
};

constexpr int numPatchLayouts = 7;

// One factory patch. Applying it returns every parameter to its default and
// then writes params in order (later entries win, unknown IDs are skipped),
// so a patch names only what differs from the defaults.
struct Def
{
    juce::String name;
    juce::String category;
    PatchLayout layout;
    std::vector<std::pair<juce::String, float>> params;
};

// The 112 factory patches: seven categories of sixteen, in program order.
// Built on first use and never changed afterwards.
const std::vector<Def>& factory();

// One cable of a layout, by module key and port index.
struct LayoutCable
{
    const char* sourceKey;
    int sourcePort;
    const char* destinationKey;
    int destinationPort;
};

// The case list ("modules" text) of a layout, or nullptr outside 0 to 6.
const char* layoutCaseList (int layout);

// The cables of a layout in the order they are added. 1 to 6 select their
// own sets; every other value selects the Keys set.
const std::vector<LayoutCable>& layoutCables (int layout);

// The processor's default patch: the Keys layout without its touch keys, a
// plain voice that the Translator plays.
const std::vector<LayoutCable>& defaultPatchCables();

} // namespace presets
