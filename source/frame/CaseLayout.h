#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

namespace velunk
{

// The case: slots in rows of six, described by a list text such as
// "midi,osc1@3,seq@6". These functions work on the text and the case size
// alone, so the processor, the generator and the tests share one resolver.
namespace caseLayout
{
using Placement = std::pair<juce::String, int>;
using Placements = std::vector<Placement>;

constexpr int slotsPerRow = 6;
constexpr int defaultSize = 24;

// The case sizes the system menu offers and a random patch may roll.
constexpr int offeredSizes[] = { 4, 6, 12, 18, 24 };
inline const char* defaultModules()
{
    return "midi,osc1,osc2,osc3,envA,envB,lpgA,lpgB,fltA,spcA,dlyA,revA,souA,out,seq,kbd,rotA";
}

// Sizes from files can be anything; arithmetic and occupancy tables use at
// most this many slots (far beyond any case the editor offers).
constexpr int maxSize = 1024;

// The width of the kind whose code the key starts with: two slots for the
// wide kinds, one for every other text.
int moduleWidth (const juce::String& key);

// One placement per list item, in list order: earlier items win their slots,
// items without a usable slot take the first free one that fits, and a
// module that finds no room gets the slot equal to the size.
Placements resolve (const juce::String& listText, int size);

// The slot placeModuleAt would take for key near `slot`, given the other
// placements (those of key itself already removed); none when nothing fits.
std::optional<int> findSlotNear (const Placements& others, const juce::String& key, int slot, int size);

// "key@slot" items joined by ",".
juce::String format (const Placements& placements);

juce::StringArray keysOf (const Placements& placements);
} // namespace caseLayout

} // namespace velunk
