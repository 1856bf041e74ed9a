/*
 * Decides which modules go into the case and at which slot. The case is caseSize cells in rows of
 * six, tracked in occupied. tryPlace takes the next unused instance number of a kind, finds the
 * lowest free run of cells inside one row for its width, and records the key, slot and instance.
 * chooseCase sizes and clears this state, takeCase adopts a re-patch's existing case, placeRecipe
 * adds the recipe's kinds, drawDensity picks how densely to patch, and fillCase tops the case up
 * by weighted lottery. tryPlace refuses every kind in re-patch mode, so there only takeCase sets
 * the contents.
 */
#include "RandomizerRun.h"

#include "frame/CaseLayout.h"

#include <algorithm>
#include <cmath>

namespace velunk::randomizer
{

namespace
{
// A kind the filler may add, the most of it the filler adds, and how many lottery tickets it
// starts with.
struct Fill
{
    const char* kind;
    int cap;
    int weight;
};

constexpr Fill fillTable[] = {
    { "osc", 6, 5 }, { "tws", 3, 2 }, { "lpg", 3, 4 }, { "env", 3, 4 }, { "flt", 3, 3 }, { "sou", 2, 3 },
    { "pen", 2, 2 }, { "seq", 2, 2 }, { "mm", 2, 1 },  { "dly", 2, 1 }, { "rev", 2, 1 }, { "mix", 1, 1 },
};

} // namespace

bool Run::fits (const std::vector<uint8_t>& cells, int slot, int width) const
{
    // A module must lie inside the case and inside one row of six cells: slot 4 with width 3 ends
    // at 7 and is refused.
    if (slot < 0 || slot > caseSize - width || (slot % 6) + width > 6)
        return false;
    for (int s = slot; s < slot + width; ++s)
        if (cells[(size_t) s] != 0)
            return false;
    return true;
}

int Run::lowestFit (const std::vector<uint8_t>& cells, int width) const
{
    if (width > caseSize)
        return -1;
    // Scanning from slot 0 packs modules toward the start of the case.
    for (int s = 0; s + width <= caseSize; ++s)
        if (fits (cells, s, width))
            return s;
    return -1;
}

bool Run::tryPlace (const juce::String& kind)
{
    if (repatch)
        return false;
    // The keyboard counts as MIDI, so one option keeps both out.
    if (! allowMidi && (kind == "midi" || kind == "kbd"))
        return false;
    if ((! allowReverb && kind == "rev") || (! allowDelay && kind == "dly"))
        return false;

    // operator[] creates an empty list for a new kind. Instances are numbered in placement order,
    // so the next one is the list's size.
    auto& list = usedInstances[kind];
    const int n = (int) list.size();
    if (n >= instanceCap (kind))
        return false;

    const auto key = instancePrefix (kind, n);
    if (key.isEmpty())
        return false;

    // The width is read from the key, so an unknown kind's key never reaches here.
    const int width = velunk::caseLayout::moduleWidth (key);
    const int slot = lowestFit (occupied, width);
    if (slot < 0)
        return false;

    for (int s = slot; s < slot + width; ++s)
        occupied[(size_t) s] = 1;
    placements.emplace_back (key, slot);
    list.push_back (n);
    return true;
}

//==============================================================================
void Run::chooseCase()
{
    // The size draw happens only here, so enabling the option shifts every later draw.
    if (! repatch && flag (velunk::options::randCaseSize))
    {
        const int pick = nextInt ((int) std::size (velunk::caseLayout::offeredSizes));
        host.setCaseSize (velunk::caseLayout::offeredSizes[pick]);
    }

    caseSize = juce::jlimit (1, velunk::caseLayout::maxSize, host.getCaseSize());
    // Resets all placement state; every tryPlace after this depends on occupied having caseSize
    // cells.
    occupied.assign ((size_t) caseSize, 0);
    placements.clear();
    usedInstances.clear();
}

void Run::takeCase()
{
    placements = host.getPlacements();

    if (flag (velunk::options::rpReorder))
    {
        auto reordered = placements;
        // A stable sort keeps modules of the same rank in their stored order; the shuffle branch
        // instead consumes draws.
        if (flag (velunk::options::rpFlowOrder))
            std::stable_sort (reordered.begin(), reordered.end(),
                              [] (const auto& a, const auto& b) { return flowRank (a.first) < flowRank (b.first); });
        else
            shuffle (reordered, rng);

        // Packs into a fresh grid so the current layout does not block the new order.
        std::vector<uint8_t> cells ((size_t) caseSize, 0);
        std::vector<std::pair<juce::String, int>> packed;
        for (const auto& entry : reordered)
        {
            const int width = velunk::caseLayout::moduleWidth (entry.first);
            const int slot = lowestFit (cells, width);
            if (slot < 0)
                continue;
            for (int s = slot; s < slot + width; ++s)
                cells[(size_t) s] = 1;
            packed.emplace_back (entry.first, slot);
        }
        // A module that no longer fits would drop out of the case: keep the case as it was.
        if (packed.size() == placements.size())
            placements = std::move (packed);
    }

    // Clips stored slots to the case: a negative slot starts at cell 0, and cells past caseSize
    // are not marked.
    for (const auto& [key, slot] : placements)
    {
        const int width = velunk::caseLayout::moduleWidth (key);
        // A stored slot can be as large as an int holds: the end is counted in 64 bits.
        for (int64_t s = juce::jmax (0, slot); s < (int64_t) slot + width && s < caseSize; ++s)
            occupied[(size_t) s] = 1;
    }

    // Instance numbers are recovered as graph index minus the kind's first index. Kinds outside
    // isWiredKind stay placed but get no list, so the wiring never sees them.
    for (const auto& entry : placements)
    {
        const int index = velunk::kinds::indexOfKey (entry.first);
        if (const auto* kind = velunk::kinds::kindAt (index); kind != nullptr && isWiredKind (*kind))
            usedInstances[kind->code].push_back (index - velunk::kinds::firstIndex (*kind));
    }
}

void Run::placeRecipe()
{
    // In a case of 7 cells or fewer, a minimal voice claims space before the recipe's own kinds.
    if (caseSize <= 7)
        for (const char* kind : { "osc", "lpg", "env", "out" })
            tryPlace (kind);

    for (const char* kind : recipe->core)
        tryPlace (kind);

    // Extras are copied before the shuffle so the shared recipe stays unchanged; each shuffled
    // extra then has an 80% chance.
    std::vector<const char*> extras (recipe->extras);
    shuffle (extras, rng);
    for (const char* kind : extras)
    {
        const float roll = rng.nextFloat();
        if (roll < 0.8f)
            tryPlace (kind);
    }
}

void Run::drawDensity()
{
    // Reversed options are swapped. With lo 0.2, hi 0.8 and a roll of 0.5, density is 0.5 and the
    // label is moderately patched.
    const float lo = juce::jmin (densityLow, densityHigh);
    const float hi = juce::jmax (densityLow, densityHigh);
    const float roll = rng.nextFloat();
    density = lo + roll * (hi - lo);
    densityLabel = density < 0.36f ? "lightly patched" : (density < 0.72f ? "moderately patched" : "densely patched");
}

void Run::fillCase()
{
    // With caseVary, caseMin 0.55, caseMax 1, a roll of 0.5 and 24 cells, the target is round
    // (0.775 * 24) = 19, kept between 1 and caseSize.
    long target = caseSize;
    if (caseVary)
    {
        const float lo = juce::jmin (caseMin, caseMax);
        const float hi = juce::jmax (caseMin, caseMax);
        const float roll = rng.nextFloat();
        target = std::lround ((lo + roll * (hi - lo)) * (float) caseSize);
        target = juce::jmin (target, (long) caseSize);
        if (target <= 0)
            target = 1;
    }

    std::vector<const Fill*> bag;
    // At most one module is placed per pass, so fillCase adds at most 64 modules.
    for (int pass = 0; pass < 64; ++pass)
    {
        const long taken = (long) std::count (occupied.begin(), occupied.end(), (uint8_t) 1);
        if (taken >= target)
            break;

        bag.clear();
        for (const auto& row : fillTable)
        {
            const int placed = count (row.kind);
            // Tickets drop by one for each instance already placed but never below one: osc with 2
            // placed gets 3, while mix, until its cap of one is reached, always gets 1.
            if (placed < row.cap)
                for (int k = 0; k < juce::jmax (1, row.weight - placed); ++k)
                    bag.push_back (&row);
        }
        if (bag.empty())
            break;

        const auto* pick = bag[(size_t) nextInt ((int) bag.size())];
        if (tryPlace (pick->kind))
            continue;

        // When the drawn kind does not fit, the bag is tried in fillTable order, so earlier rows
        // win. In re-patch mode every attempt fails, so a pass costs one draw and then ends the
        // loop.
        bool placedAny = false;
        for (const auto* row : bag)
            if (tryPlace (row->kind))
            {
                placedAny = true;
                break;
            }
        if (! placedAny)
            break;
    }
}

} // namespace velunk::randomizer
