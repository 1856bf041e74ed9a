/*
 * Reads a comma-separated list of key@slot items into placements in a case of n slots laid out in
 * rows of slotsPerRow, and writes them back as text. Occupancy marks which slots are taken.
 * resolve keeps stated slots that fit and those beyond the case, and puts every other module in
 * the first free run. findSlotNear searches outward from a wanted slot for the nearest free run. A
 * key's width, 1 or 2, comes from moduleWidth.
 */
#include "CaseLayout.h"

#include "ModuleKinds.h"
#include "SafeXml.h"

#include <limits>

namespace velunk::caseLayout
{
namespace
{
// Slots come from outside input and can be anything a 64-bit integer holds,
// so a slot and a width are only ever compared as s > n - w (n and w are
// small), never added first.
bool liesOutside (int64_t s, int w, int n)
{
    // With n = 8 and w = 2, slot 7 lies outside (7 > 6) while slot 6 is the last that fits.
    return s > (int64_t) n - w;
}

struct Occupancy
{
    // The vector keeps at least one entry even for a zero-slot case; size is limited to
    // 0..maxSize.
    explicit Occupancy (int size) : n (juce::jlimit (0, maxSize, size)), taken ((size_t) juce::jmax (1, n), false) {}

    bool fits (int64_t s, int w) const
    {
        // Also rejects a run that would cross a row end: a two-wide module at a row's last slot
        // has s % slotsPerRow + 2 > slotsPerRow.
        if (s < 0 || liesOutside (s, w, n) || (s % slotsPerRow) + w > slotsPerRow)
            return false;
        for (int64_t i = s; i < s + w; ++i)
            if (taken[(size_t) i])
                return false;
        return true;
    }

    // Marks the slots of a placement that lies inside the case.
    void take (int64_t s, int w)
    {
        // No overlap or row check here, so callers marking existing placements may mark slots
        // twice without harm.
        if (s < 0 || liesOutside (s, w, n))
            return;
        for (int64_t i = s; i < s + w; ++i)
            taken[(size_t) i] = true;
    }

    int n;
    std::vector<bool> taken;
};

int clampToInt (int64_t v)
{
    return (int) juce::jlimit<int64_t> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), v);
}
} // namespace

int moduleWidth (const juce::String& key)
{
    // By prefix, so that any text from a file gets a width.
    for (const auto& kind : kinds::table)
        if (kind.width == 2 && key.startsWith (kind.code))
            return 2;
    return 1;
}

Placements resolve (const juce::String& listText, int size)
{
    Occupancy slots (size);
    const int n = slots.n;
    // The slot given to a module that finds no room, just past the case's last slot.
    const int placeOutside = juce::jmin (size, maxSize);
    Placements result;

    for (auto item : juce::StringArray::fromTokens (listText, ",", ""))
    {
        item = item.trim();
        if (item.isEmpty())
            continue;

        const int at = item.indexOfChar ('@');
        const auto key = (at >= 0 ? item.substring (0, at) : item).trim();
        const int w = moduleWidth (key);

        if (at >= 0)
        {
            const int64_t s = safeXml::readInteger (item.substring (at + 1));
            // A stated slot beyond the case is kept as it is, so a module left out of a smaller
            // case keeps its place; a negative, taken or row-crossing slot falls through to the
            // search.
            if (s >= 0 && liesOutside (s, w, n))
            {
                result.emplace_back (key, clampToInt (s));
                continue;
            }
            if (s >= 0 && slots.fits (s, w))
            {
                slots.take (s, w);
                result.emplace_back (key, (int) s);
                continue;
            }
        }

        // A module wider than the whole case can never fit.
        if (w > n)
        {
            result.emplace_back (key, placeOutside);
            continue;
        }

        int found = placeOutside;
        for (int s = 0; ! liesOutside (s, w, n); ++s)
        {
            if (slots.fits (s, w))
            {
                slots.take (s, w);
                found = s;
                break;
            }
        }
        result.emplace_back (key, found);
    }
    return result;
}

std::optional<int> findSlotNear (const Placements& others, const juce::String& key, int slot, int size)
{
    Occupancy slots (size);
    const int n = slots.n;
    const int w = moduleWidth (key);

    for (auto& [otherKey, s] : others)
        slots.take (s, moduleWidth (otherKey));

    if (n <= 0)
        return std::nullopt;

    // Clamps the wanted slot into 0..n-w, then pulls it left within its row so a two-wide module
    // does not start at a row's last slot.
    const int s0 = slot < 0 ? 0 : juce::jmin (slot, juce::jmax (n - w, 0));
    const int start = (s0 / slotsPerRow) * slotsPerRow + juce::jmin (s0 % slotsPerRow, slotsPerRow - w);

    // Tries start+d before start-d at each distance, so ties go to the right; fits rejects
    // negative or outside candidates.
    for (int d = 0; d < n; ++d)
    {
        if (slots.fits ((int64_t) start + d, w))
            return start + d;
        if (slots.fits ((int64_t) start - d, w))
            return start - d;
    }
    return std::nullopt;
}

// Writes key@slot items that resolve reads back to the same placements when they still fit.
juce::String format (const Placements& placements)
{
    juce::StringArray items;
    for (auto& [key, slot] : placements)
        items.add (key + "@" + juce::String (slot));
    return items.joinIntoString (",");
}

juce::StringArray keysOf (const Placements& placements)
{
    juce::StringArray keys;
    for (auto& p : placements)
        keys.add (p.first);
    return keys;
}

} // namespace velunk::caseLayout
