#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <set>

namespace velunk
{

// Knobs the user took out of animation (right-click), kept process-wide so the
// choice survives the editor and processor being rebuilt. The editor copies
// the set into the state key "knobHeld".
namespace knobOptOut
{
std::set<juce::String>& excluded();

// Runs after a single knob is opted in or out; installed by the editor.
extern std::function<void()> onChanged;

bool isOn (const juce::String& id);
void set (const juce::String& id, bool on);
void setAll (bool on, const juce::StringArray& ids);
juce::String toStorage();
void fromStorage (const juce::String& text);

// The non-empty pieces of a comma-separated list, exactly as written.
std::set<juce::String> parse (const juce::String& text);
} // namespace knobOptOut

// The parameters of the knobs the user is holding right now; the animator
// follows these instead of moving them.
namespace knobTouch
{
extern std::set<const juce::RangedAudioParameter*> active;
}

// The knobs one generator run must leave alone, read from "knobHeld" when the
// run's option asks for it.
class KnobLocks
{
public:
    KnobLocks() = default;
    KnobLocks (const juce::ValueTree& state, bool use);

    bool isLocked (const juce::String& id) const { return ids.count (id) > 0; }

    std::set<juce::String> ids;
};

} // namespace velunk
