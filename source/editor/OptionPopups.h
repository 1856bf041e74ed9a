#pragma once

#include "editor/OptionControls.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The options pop-ups of the generator buttons. Each edits option keys of the
// patch state, writing a key the moment its control changes, so the next run
// of the generator uses it and the options travel with the patch. RESET TO
// DEFAULTS removes the pop-up's keys. The ANIMATE options are in
// AnimateOptions.h.
namespace velunk
{

// The RANDOM options: patch density and case fullness ranges, knob variation,
// stacking, and what else a roll may change or use.
std::unique_ptr<juce::Component> createRandomOptions (juce::AudioProcessorValueTreeState& parameters);

// The REPATCH options and the figures of the last re-patch.
class RepatchOptions : public juce::Component
{
public:
    explicit RepatchOptions (juce::AudioProcessorValueTreeState& parameters);
    ~RepatchOptions() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::AudioProcessorValueTreeState& parameters;
    OptionSlider density, melodic, knobVariation, stacking;
    juce::ToggleButton everyOscillator, everyModule, reverb, delay, midi, reorder, flowOrder, rollDensity, rollMelodic,
        animatorSelection;
    juce::TextButton resetButton { "RESET TO DEFAULTS" };

private:
    // A rolled value's slider and the flow order without reordering are disabled.
    void updateAndRepaint();

    OptionBindings bindings { *this, parameters };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RepatchOptions)
};

// The REKNOB options: how far the knobs move, musical mode, animator locks.
class ReknobOptions : public juce::Component
{
public:
    explicit ReknobOptions (juce::AudioProcessorValueTreeState& parameters);
    ~ReknobOptions() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::AudioProcessorValueTreeState& parameters;
    OptionSlider amount;
    juce::ToggleButton melodic, animatorSelection;
    juce::TextButton resetButton { "RESET TO DEFAULTS" };

private:
    OptionBindings bindings { *this, parameters };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReknobOptions)
};

} // namespace velunk
