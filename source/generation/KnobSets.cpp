/*
 * Keeps the process-wide set of knob IDs taken out of animation and converts it to and from
 * comma-separated text. KnobLocks reads the same text, taken from "knobHeld", into a set of its
 * own for one generator run.
 */
#include "KnobSets.h"

#include "frame/StateKeys.h"

namespace velunk
{
namespace knobOptOut
{
std::function<void()> onChanged;

std::set<juce::String>& excluded()
{
    // The set is a function-local static, so it exists from its first use.
    static std::set<juce::String> ids;
    return ids;
}

bool isOn (const juce::String& id)
{
    return excluded().count (id) == 0;
}

void set (const juce::String& id, bool on)
{
    if (on)
        excluded().erase (id);
    else
        excluded().insert (id);

    // Only single changes fire the callback; setAll and fromStorage replace the set silently.
    if (onChanged)
        onChanged();
}

void setAll (bool on, const juce::StringArray& ids)
{
    excluded().clear();
    if (! on)
        excluded().insert (ids.begin(), ids.end());
}

juce::String toStorage()
{
    juce::StringArray items;
    // A std::set iterates in sorted order without duplicates, so the stored text is sorted too.
    for (auto& id : excluded())
        items.add (id);
    return items.joinIntoString (",");
}

std::set<juce::String> parse (const juce::String& text)
{
    std::set<juce::String> ids;
    int start = 0;
    for (;;)
    {
        // When no comma is left, indexOfChar gives -1 and the last piece runs to the end; "a,,b,"
        // yields {a, b}.
        const int comma = text.indexOfChar (start, ',');
        const auto piece = comma < 0 ? text.substring (start) : text.substring (start, comma);
        if (piece.isNotEmpty())
            ids.insert (piece);
        if (comma < 0)
            break;
        start = comma + 1;
    }
    return ids;
}

void fromStorage (const juce::String& text)
{
    excluded() = parse (text);
}
} // namespace knobOptOut

namespace knobTouch
{
std::set<const juce::RangedAudioParameter*> active;
}

KnobLocks::KnobLocks (const juce::ValueTree& state, bool use)
{
    // When use is false, ids stays empty and nothing is locked.
    if (use)
        ids = knobOptOut::parse (state.getProperty (stateKeys::knobHeld).toString());
}

} // namespace velunk
