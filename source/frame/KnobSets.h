#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <set>

namespace velunk
{

// Knobs the user took out of animation (right-click). The editor copies the
// set into the state key "knobHeld" and reads it back from there.
class KnobOptOut
{
public:
    bool isOn (const juce::String& id) const;
    void set (const juce::String& id, bool on);
    void setAll (bool on, const juce::StringArray& ids);
    juce::String toStorage() const;
    void fromStorage (const juce::String& text);

    // The non-empty pieces of a comma-separated list, exactly as written.
    static std::set<juce::String> parse (const juce::String& text);

    std::set<juce::String> excluded;

    // Runs after a single knob is opted in or out; installed by the editor.
    std::function<void()> onChanged;
};

// What one instance's knobs tell its animator and generators. Each instance
// keeps its own, so that two instances in one host never steer each other;
// the processor owns them and hands them to whatever needs them.
struct KnobSets
{
    KnobOptOut optOut;

    // The parameters of the knobs the user is holding right now; the animator
    // follows these instead of moving them.
    std::set<const juce::RangedAudioParameter*> touched;
};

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
