#pragma once

#include "editor/OptionControls.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace velunk
{

struct KnobSets;

// Which knobs the animator moves: all, none, or the user's own choice made by
// right-clicking knobs. All and none rewrite the knob opt-out set (and its
// stored form "knobHeld"); custom keeps the set as the user left it.
class AnimationKnobSelection : public juce::Component
{
public:
    AnimationKnobSelection (juce::AudioProcessorValueTreeState& parameters, KnobSets& knobSets,
                            std::function<void()> onChange);
    ~AnimationKnobSelection() override;

    void resized() override;

    // One of options::animKnobModes.
    void select (const char* mode);

    juce::AudioProcessorValueTreeState& parameters;
    KnobSets& knobSets;
    std::function<void()> onChange;
    juce::ToggleButton allKnobs { "All knobs" };
    juce::ToggleButton noKnobs { "No knobs" };
    juce::ToggleButton customKnobs { "Custom (right-click a knob)" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnimationKnobSelection)
};

} // namespace velunk

// The ANIMATE options: which knobs move, how fast, how far, how much modules
// differ, and whether the movement stays musical. Every change is written to
// the patch state at once and handed to the editor's callbacks, which pass it
// on to a running animation; none is a step of the patch history.
class AnimateOptions : public juce::Component
{
public:
    AnimateOptions (juce::AudioProcessorValueTreeState& parameters, velunk::KnobSets& knobSets,
                    std::function<void()> onRebuild, std::function<void()> onSpeed, std::function<void()> onSelection);
    ~AnimateOptions() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::AudioProcessorValueTreeState& parameters;
    std::function<void()> onRebuild, onSpeed;
    velunk::AnimationKnobSelection selection;
    velunk::OptionSlider amount, variance, speed;
    juce::ToggleButton melodic, amountRandom, varianceRandom;
    juce::TextButton resetButton { "RESET TO DEFAULTS" };

private:
    void rebuild();
    void updateEnabled(); // a rolled value's slider is disabled
    void updateRebuildAndRepaint();

    velunk::OptionBindings bindings { *this, parameters };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnimateOptions)
};
