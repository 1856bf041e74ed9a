#pragma once

#include "frame/StateKeys.h"
#include "look/PopupLook.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

// What the option pop-ups (RANDOM, REPATCH, REKNOB, ANIMATE) share: their
// look, the texts of their values, and the binding of a control to an option
// key of the patch state.
namespace velunk
{

namespace optionLook
{
// The fill and the title in the accent colour at the top left.
void paintFrame (juce::Graphics& g, const juce::String& title);

// One line of text at height 11 (the hint at 10), cut with an ellipsis
// when too long, vertically centred.
void paintCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                   juce::Colour colour = popupLook::text);
void paintValue (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area);
void paintHint (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area);

// Where a control sits: at x, as wide as the pop-up less x and the right
// margin.
struct Place
{
    juce::Component* control;
    int y, height;
    int x = 16;
    int rightMargin = 16;
};
void layOut (juce::Component& popup, std::initializer_list<Place> places);

// Where the RESET TO DEFAULTS button of a pop-up of this size sits.
juce::Rectangle<int> resetButtonArea (const juce::Component& popup);
} // namespace optionLook

namespace optionText
{
// A fraction as a whole percentage, halves away from zero: 0.125 is "13%".
juce::String percent (double fraction);

// "12% - 100%".
juce::String percentRange (double low, double high);

// The animation speed as the animator applies it: "0.18x" to "5.66x".
juce::String speed (double speedOption);

// "Last repatch: 60% / 14 cables", or empty before the first re-patch (or
// when the stored density is not a finite number).
juce::String lastRepatch (const juce::ValueTree& state);
} // namespace optionText

// A slider that tells the moment a value moves. A two-value slider being
// dragged tells its listeners only later, from the message loop; an option
// must be in the state even if the pop-up is closed before that.
class OptionSlider : public juce::Slider
{
public:
    std::function<void()> onMoved;

    void valueChanged() override
    {
        if (onMoved)
            onMoved();
    }
};

// Binds a pop-up's controls to option keys of the patch state and makes them
// visible on the pop-up. Each control shows its key's value (the default when
// the key is missing) and writes the key the moment it changes: doubles for
// sliders, bools for toggles. The state is always reached through the
// parameter tree, which may swap it.
class OptionBindings
{
public:
    OptionBindings (juce::Component& popup, juce::AudioProcessorValueTreeState& parameters);

    struct Toggle
    {
        juce::ToggleButton& button;
        const FlagOption& option;
        const char* text;
    };

    struct Number
    {
        OptionSlider& slider;
        const NumberOption& option;
        double lowEnd; // the slider runs from here to 1 in steps of 0.01
    };

    // The control's component ID becomes its key (the low key for a range).
    // After a change has been written, afterChange runs.
    void bind (std::initializer_list<Toggle> toggles, const std::function<void()>& afterChange);
    void bind (std::initializer_list<Number> sliders, const std::function<void()>& afterChange);
    void bindRange (OptionSlider& slider, const NumberOption& low, const NumberOption& high, double lowEnd,
                    const std::function<void()>& afterChange);

    // The RESET TO DEFAULTS button: it removes every bound key from the state
    // and shows the defaults without writing them back; then afterReset runs.
    void bindReset (juce::TextButton& button, const std::function<void()>& afterReset);

private:
    juce::ValueTree& state() const { return parameters.state; }
    void reset();
    void keep (juce::Component& control, juce::StringArray keys, std::function<void()> show,
               std::function<void()>& onChange, std::function<void()> write, std::function<void()> afterChange);

    juce::Component& popup;
    juce::AudioProcessorValueTreeState& parameters;
    juce::StringArray boundKeys;
    std::vector<std::function<void()>> showStored;
};

} // namespace velunk
