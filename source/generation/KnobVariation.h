#pragma once

#include "frame/KnobSets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace velunk
{

// Normalised bounds that keep a varied or animated knob musical: levels stay
// audible, attacks short, frequencies away from the extremes.
struct KnobRange
{
    float low = 0.0f;
    float high = 1.0f;

    float clamp (float v) const noexcept { return v < low ? low : (v > high ? high : v); }
};

KnobRange knobRangeFor (const juce::String& parameterId);

// Sequencer stages (and stage counts) that musical variation redraws from a
// grid of fifteen values instead of walking.
bool isMusicalStage (const juce::String& parameterId);

// Varies every unlocked float parameter owned by one of `keys` by up to
// `amount` (normalised) either way, or, for stages in musical mode, redraws it
// from the grid; one draw per varied parameter, in parameter order.
void perturbKnobs (const juce::Array<juce::AudioProcessorParameter*>& parameters,
                   const std::function<juce::String (const juce::String&)>& ownerOf, juce::Random& random,
                   const juce::StringArray& keys, float amount, bool musical, const KnobLocks& locks);

class PatchHost;

// REKNOB: varies the knobs of every module placed in the host's case by the
// options "rkAmount" (clamped to 0.05 … 1), "rkMelodic" and "rkUseAnimLocks",
// with one juce::Random seeded with seed; then marks the patch "reknobbed",
// re-anchors the animation and notifies the patch change.
void reknobPatch (PatchHost& host, int32_t seed);

} // namespace velunk
