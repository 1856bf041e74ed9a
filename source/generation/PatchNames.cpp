/*
 * Builds a random patch name from an adjective and a noun taken from fixed lists. With 40
 * adjectives and 36 nouns there are 1,440 possible names, and each call makes exactly two draws
 * from the given generator.
 */
#include "PatchNames.h"

namespace velunk
{

juce::String drawPatchName (juce::Random& rng)
{
    // These are static constexpr arrays of literals, so no strings are built until a name is
    // drawn.
    static constexpr const char* first[] = { "Velvet",   "Copper", "Glass",  "Hollow", "Distant", "Amber",    "Cobalt",
                                             "Salt",     "Iron",   "Paper",  "Quiet",  "Silver",  "Static",   "Tidal",
                                             "Woven",    "Lucid",  "Feral",  "Humid",  "Marbled", "Opal",     "Pale",
                                             "Slow",     "Bright", "Bitter", "Cinder", "Dusty",   "Electric", "Frayed",
                                             "Granite",  "Idle",   "Lunar",  "Mossy",  "Nervous", "Ochre",    "Patient",
                                             "Restless", "Sodium", "Tender", "Vacant", "Warm" };
    static constexpr const char* second[] = { "Pendulum", "Drift",   "Bloom",    "Lattice",  "Cascade", "Engine",
                                              "Chorus",   "Circuit", "Orbit",    "Ritual",   "Weather", "Chamber",
                                              "Garden",   "Harbour", "Mantra",   "Beacon",   "Tide",    "Ladder",
                                              "Rain",     "Bell",    "Motor",    "Thread",   "Spiral",  "Field",
                                              "Hymn",     "Lantern", "Meridian", "Nocturne", "Parade",  "Quarry",
                                              "Signal",   "Terrace", "Undertow", "Verge",    "Window",  "Anchor" };
    // The build fails if either list changes size, because a changed size changes the name that a
    // given random sequence yields.
    static_assert (std::size (first) == 40 && std::size (second) == 36);

    // The adjective is drawn before the noun, and nextInt (40) gives 0 to 39. This fixed order
    // decides which name a seeded generator produces.
    const juce::String adjective (first[rng.nextInt ((int) std::size (first))]);
    const juce::String noun (second[rng.nextInt ((int) std::size (second))]);
    // For example, indices 0 and 0 give "Velvet Pendulum".
    return adjective + " " + noun;
}

} // namespace velunk
