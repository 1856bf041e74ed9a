#pragma once

#include <juce_core/juce_core.h>

namespace velunk
{

// A two-word name, adjective then noun, taking exactly two draws from rng.
juce::String drawPatchName (juce::Random& rng);

} // namespace velunk
