#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cmath>
#include <optional>

namespace velunk::editorState
{

// A whole-number key that is applied only when present ("theme",
// "cableway"): nothing when it is absent or not a finite number.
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
