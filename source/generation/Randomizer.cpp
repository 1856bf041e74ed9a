/*
 * Holds the generator's fixed table of named recipes, each with two lists of module kind codes. It
 * also answers questions about kinds from the module kinds table: the key for the n-th instance of
 * a kind, how many instances a kind allows, and the flow rank of a placed module's key.
 */
#include "Randomizer.h"

#include "frame/ModuleKinds.h"

namespace velunk::randomizer
{

const std::vector<Recipe>& recipes()
{
    // The table is a function-local static, built on the first call and returned by reference, so
    // every caller shares one table.
    static const std::vector<Recipe> table {
        { "Sequenced Voice",
          { "midi", "seq", "osc", "env", "lpg", "out" },
          { "rev", "dly", "flt", "osc", "sou", "shf" } },
        { "West Coast Bloom", { "midi", "osc", "env", "lpg", "out" }, { "rev", "kbd", "osc", "sou", "flt", "dly" } },
        { "Generative Drone", { "osc", "osc", "env", "lpg", "sou", "out" }, { "flt", "rev", "shf", "dly", "spc" } },
        { "Pendulum Rhythm",
          { "midi", "pen", "seq", "osc", "env", "lpg", "out" },
          { "dly", "rev", "osc", "flt", "sou" } },
        { "Rotary Melody", { "rot", "osc", "env", "lpg", "out" }, { "dly", "rev", "flt", "tws", "sou" } },
        { "Spectral Study", { "sou", "osc", "spc", "env", "lpg", "out" }, { "rev", "seq", "dly", "flt" } },
        { "Twisted Machine", { "seq", "tws", "env", "lpg", "out" }, { "shf", "dly", "rev", "flt", "sou", "osc" } },
        { "Quad Spatial", { "seq", "osc", "osc", "env", "lpg", "rtr", "out" }, { "rev", "sou", "dly" } },
        { "Noise Laboratory", { "sou", "pen", "flt", "lpg", "env", "out" }, { "rev", "dly", "shf", "osc", "spc" } },
        { "Mixed Ensemble",
          { "seq", "osc", "osc", "env", "lpg", "mix", "out" },
          { "rev", "dly", "flt", "sou", "tws" } },
    };
    // Entry order is fixed, so picking an index always picks the same recipe.
    return table;
}

juce::String instancePrefix (const juce::String& kind, int n)
{
    // The generator places what the drawer offers: every kind but the Flight Computer.
    const auto* row = kinds::find (kind);
    // An unknown kind, or one with a negative drawer position, gives an empty string, which
    // callers must treat as nothing to place.
    return row != nullptr && row->drawerPosition >= 0 ? kinds::moduleKey (*row, n) : juce::String();
}

int instanceCap (const juce::String& kind)
{
    const auto* row = kinds::find (kind);
    // An unknown kind allows 0 instances.
    return row != nullptr ? row->instances : 0;
}

int flowRank (const juce::String& key)
{
    // The key is reduced to its kind code first; an unknown code ranks as kinds::noFlowRank.
    const auto* row = kinds::find (kinds::codeOfKey (key));
    return row != nullptr ? row->flowRank : kinds::noFlowRank;
}

} // namespace velunk::randomizer
