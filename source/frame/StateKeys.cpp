#include "StateKeys.h"

#include <cmath>

namespace velunk
{

float readOption (const juce::ValueTree& state, const NumberOption& option)
{
    if (! state.hasProperty (option.key))
        return option.defaultValue;
    const auto v = (double) state.getProperty (option.key);
    return std::isfinite (v) ? (float) v : option.defaultValue;
}

bool readFlag (const juce::ValueTree& state, const FlagOption& option)
{
    if (! state.hasProperty (option.key))
        return option.defaultValue;
    return (bool) state.getProperty (option.key);
}

juce::String readText (const juce::ValueTree& state, const TextOption& option)
{
    if (! state.hasProperty (option.key))
        return option.defaultValue;
    return state.getProperty (option.key).toString();
}

} // namespace velunk
