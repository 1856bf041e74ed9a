#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cmath>
#include <optional>

// The state keys the editor window reads and writes on the processor's state
// tree, with their defaults where they have one. Options of the pop-ups live
// with the pop-ups.
namespace velunk::editorState
{

inline const juce::Identifier theme { "theme" };          // applied only when present
inline const juce::Identifier cableWay { "cableway" };    // applied only when present
inline const juce::Identifier shelfOpen { "shelfOpen" };
inline const juce::Identifier sysOpen { "sysOpen" };
inline const juce::Identifier knobHeld { "knobHeld" };
inline const juce::Identifier animKnobMode { "animKnobMode" };
inline const juce::Identifier flow { "flow" };
inline const juce::Identifier patchHints { "patchHints" };
inline const juce::Identifier animOn { "animOn" };
inline const juce::Identifier randTheme { "randTheme" };
inline const juce::Identifier randCableWay { "randCableWay" };
inline const juce::Identifier opened { "opened" };
inline const juce::Identifier zoom { "zoom" };

constexpr bool shelfOpenDefault = true;
constexpr bool sysOpenDefault = false;
constexpr bool flowDefault = true;
constexpr bool patchHintsDefault = true;
constexpr bool animOnDefault = false;
constexpr bool randThemeDefault = false;
constexpr bool randCableWayDefault = false;

// A whole-number key that is only applied when present ("theme",
// "cableway"): nothing when absent or not a finite number.
inline std::optional<int> presentIndex (const juce::ValueTree& state, const juce::Identifier& key)
{
    if (! state.hasProperty (key))
        return std::nullopt;
    const auto v = (double) state.getProperty (key);
    if (! std::isfinite (v))
        return std::nullopt;
    // Far-off values only need to stay far off; the finishes clamp the index.
    return (int) juce::jlimit (-1.0e6, 1.0e6, v);
}

} // namespace velunk::editorState
