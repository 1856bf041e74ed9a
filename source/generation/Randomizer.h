#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace velunk
{
class PatchHost;
}

// The random patch generator: VelunkProcessor::randomizePatch runs it on the
// processor's patch. Besides the run, its fixed tables and naming rules; the
// run's stages live in RandomizerRun.h and the files it names.
namespace velunk::randomizer
{

// One run: with repatch false it rolls a new random patch (case contents,
// knob values, cables, name and idea); with repatch true it re-wires the
// modules placed in the case and varies their knobs. Every draw comes from
// one juce::Random seeded with seed, so a seed and a starting state always
// give the same patch. Notifies the patch and case changes through the host;
// returns the patch name it wrote.
juce::String rollPatch (PatchHost& host, int seed, bool repatch);

// A starting point for a random patch: the kinds always placed, in order, and
// the kinds that may join them.
struct Recipe
{
    const char* name;
    std::vector<const char*> core;
    std::vector<const char*> extras;
};

// The ten recipes, built once and never changed.
const std::vector<Recipe>& recipes();

// The module key of instance n (from 0) of a kind code, following the pool's
// naming; empty for a kind the drawer does not offer ("prg") or a code the
// pool does not know. n is not checked against the pool.
juce::String instancePrefix (const juce::String& kind, int n);

// How many instances of a kind one case may hold: as many as the pool has (1
// for "midi" and "out", 12 for the two-slot kinds, 24 for the others); 0 for
// a kind the pool does not hold.
int instanceCap (const juce::String& kind);

// Where a module sits in the signal flow, sources first (0 "midi" .. 19
// "out"), read from the kind table; 99 for a kind outside the flow.
int flowRank (const juce::String& key);

} // namespace velunk::randomizer
