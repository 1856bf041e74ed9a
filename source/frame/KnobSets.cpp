/*
 * Keeps the knobs that are out of animation as a set of exclusions, so a knob is on unless it is
 * named. The editor stores that set as a comma-joined list and reads it back; KnobLocks runs the
 * same parser on the state's held-knob property.
 */
#include "frame/KnobSets.h"

#include "frame/StateKeys.h"

namespace velunk
{

bool KnobOptOut::isOn (const juce::String& id) const
{
    return excluded.count (id) == 0;
}

void KnobOptOut::set (const juce::String& id, bool on)
{
    // Only this single-knob change calls onChanged; setAll replaces the whole set without calling
    // it.
    if (on)
        excluded.erase (id);
    else
        excluded.insert (id);

    if (onChanged)
        onChanged();
}

void KnobOptOut::setAll (bool on, const juce::StringArray& ids)
{
    excluded.clear();
    if (! on)
        excluded.insert (ids.begin(), ids.end());
}

juce::String KnobOptOut::toStorage() const
{
    // The items come out in the set's sorted order, not in the order they were opted out.
    juce::StringArray items;
    for (auto& id : excluded)
        items.add (id);
    return items.joinIntoString (",");
}

std::set<juce::String> KnobOptOut::parse (const juce::String& text)
{
    std::set<juce::String> ids;
    int start = 0;
    for (;;)
    {
        const int comma = text.indexOfChar (start, ',');
        const auto piece = comma < 0 ? text.substring (start) : text.substring (start, comma);
        // Empty pieces are dropped, so "a,,b," gives {a, b} and an empty text gives an empty set.
        if (piece.isNotEmpty())
            ids.insert (piece);
        if (comma < 0)
            break;
        start = comma + 1;
    }
    return ids;
}

void KnobOptOut::fromStorage (const juce::String& text)
{
    excluded = parse (text);
}

KnobLocks::KnobLocks (const juce::ValueTree& state, bool use)
{
    if (use)
        ids = KnobOptOut::parse (state.getProperty (stateKeys::knobHeld).toString());
}

} // namespace velunk
