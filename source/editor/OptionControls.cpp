/*
 * Shared drawing, layout and value texts for the option pop-ups, plus OptionBindings, which ties
 * each control to option keys in the parameter tree's state. keep is the common path of every
 * bind. It shows the stored value, makes the control's change callback write its keys and then run
 * afterChange, and records the keys and the show function. reset can then clear those keys and
 * redraw each control from the defaults.
 */
#include "editor/OptionControls.h"

#include "frame/SafeXml.h"
#include "look/Palette.h"
#include "look/UiHelpers.h"
#include "processor/Animator.h"

#include <cmath>
#include <limits>

namespace velunk
{

//==============================================================================
void optionLook::paintFrame (juce::Graphics& g, const juce::String& title)
{
    g.fillAll (popupLook::background);
    g.setColour (popupLook::accentText());
    g.setFont (uiFont (12.0f, juce::Font::bold));
    // The title box is fixed at the top left, 200 wide, and is cut with an ellipsis when the title
    // is longer.
    g.drawText (title, 16, 10, 200, 18, juce::Justification::centredLeft, true);
}

void optionLook::paintCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                               juce::Colour colour)
{
    g.setColour (colour);
    g.setFont (uiFont (11.0f));
    g.drawText (text, area, juce::Justification::centredLeft, true);
}

void optionLook::paintValue (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area)
{
    g.setColour (popupLook::secondaryText);
    g.setFont (uiFont (11.0f));
    g.drawText (text, area, juce::Justification::centredRight, true);
}

void optionLook::paintHint (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area)
{
    g.setColour (popupLook::dimText);
    g.setFont (uiFont (10.0f));
    g.drawText (text, area, juce::Justification::centredLeft, true);
}

void optionLook::layOut (juce::Component& popup, std::initializer_list<Place> places)
{
    const int w = popup.getWidth();
    // Each control gets the pop-up's current width less its own x and right margin, so layOut only
    // gives right widths once the pop-up has its size.
    for (const auto& p : places)
        p.control->setBounds (p.x, p.y, w - p.x - p.rightMargin, p.height);
}

juce::Rectangle<int> optionLook::resetButtonArea (const juce::Component& popup)
{
    // Anchored to the bottom right: a 388 by 470 pop-up puts the button at x 238, y 436, 134 by
    // 24.
    return { popup.getWidth() - 150, popup.getHeight() - 34, 134, 24 };
}

//==============================================================================
juce::String optionText::percent (double fraction)
{
    const double hundredths = fraction * 100.0;
    // lround rounds halves away from zero, so 0.125 gives 12.5 and then 13; an infinite or NaN
    // fraction reads as 0%.
    return juce::String (std::isfinite (hundredths) ? std::lround (hundredths) : 0L) + "%";
}

juce::String optionText::percentRange (double low, double high)
{
    return percent (low) + " - " + percent (high);
}

juce::String optionText::speed (double speedOption)
{
    // Shows two decimals of the animator's factor, not the raw option value.
    return juce::String (VelunkProcessor::Animator::speedFactor ((float) speedOption), 2) + "x";
}

juce::String optionText::lastRepatch (const juce::ValueTree& state)
{
    // The figures come with the patch, so they are outside text: a density
    // that does not read as a finite number means no line at all.
    const NumberOption density { stateKeys::rpLastDensity, std::numeric_limits<float>::quiet_NaN() };
    // The NaN default makes a missing key read as no line as well.
    const float d = readOption (state, density);
    if (! std::isfinite (d))
        return {};
    const auto cables = safeXml::readInteger (state.getProperty (stateKeys::rpLastCableCount).toString());
    return "Last repatch: " + percent (d) + " / " + juce::String (cables) + " cables";
}

//==============================================================================
OptionBindings::OptionBindings (juce::Component& owner, juce::AudioProcessorValueTreeState& p)
    : popup (owner),
      parameters (p)
{
}

void OptionBindings::keep (juce::Component& control, juce::StringArray keys, std::function<void()> show,
                           std::function<void()>& onChange, std::function<void()> write,
                           std::function<void()> afterChange)
{
    // Only the first key names the component, so a range slider carries its low key.
    control.setComponentID (keys[0]);
    // The control shows the stored value before its callback is set, so this first show writes
    // nothing.
    show();
    onChange = [write = std::move (write), afterChange = std::move (afterChange)]
    {
        // The write comes first, so afterChange, which may read the state, sees the new value.
        write();
        if (afterChange)
            afterChange();
    };
    boundKeys.addArray (keys);
    // boundKeys and showStored grow with each bind; reset walks both.
    showStored.push_back (std::move (show));
    popup.addAndMakeVisible (control);
}

void OptionBindings::bind (std::initializer_list<Toggle> toggles, const std::function<void()>& afterChange)
{
    for (const auto& t : toggles)
    {
        auto& button = t.button;
        button.setButtonText (t.text);
        button.setColour (juce::ToggleButton::textColourId, popupLook::text);
        button.setColour (juce::ToggleButton::tickColourId, colours::accent);
        // The lambdas hold the button by reference, so it must live as long as the pop-up's
        // bindings.
        keep (
            button, { t.option.key },
            [this, &button, option = t.option]
            { button.setToggleState (readFlag (state(), option), juce::dontSendNotification); },
            button.onClick,
            [this, &button, key = t.option.key] { state().setProperty (key, button.getToggleState(), nullptr); },
            afterChange);
    }
}

namespace
{
void styleSlider (juce::Slider& slider, juce::Slider::SliderStyle style, double lowEnd)
{
    slider.setSliderStyle (style);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Every slider runs from lowEnd to 1 in hundredths; the slider clamps a stored value outside
    // that range when showing it.
    slider.setRange (lowEnd, 1.0, 0.01);
}
} // namespace

void OptionBindings::bind (std::initializer_list<Number> sliders, const std::function<void()>& afterChange)
{
    for (const auto& n : sliders)
    {
        auto& slider = n.slider;
        styleSlider (slider, juce::Slider::LinearHorizontal, n.lowEnd);
        keep (
            slider, { n.option.key },
            [this, &slider, option = n.option]
            { slider.setValue (readOption (state(), option), juce::dontSendNotification); },
            slider.onMoved,
            [this, &slider, key = n.option.key] { state().setProperty (key, slider.getValue(), nullptr); },
            afterChange);
    }
}

void OptionBindings::bindRange (OptionSlider& slider, const NumberOption& low, const NumberOption& high, double lowEnd,
                                const std::function<void()>& afterChange)
{
    styleSlider (slider, juce::Slider::TwoValueHorizontal, lowEnd);
    keep (
        slider, { low.key, high.key },
        [this, &slider, low, high] {
            slider.setMinAndMaxValues (readOption (state(), low), readOption (state(), high),
                                       juce::dontSendNotification);
        },
        slider.onMoved,
        [this, &slider, lowKey = low.key, highKey = high.key]
        {
            // Both ends are written on every move of either thumb.
            state().setProperty (lowKey, slider.getMinValue(), nullptr);
            state().setProperty (highKey, slider.getMaxValue(), nullptr);
        },
        afterChange);
}

void OptionBindings::bindReset (juce::TextButton& button, const std::function<void()>& afterReset)
{
    button.onClick = [this, afterReset]
    {
        reset();
        if (afterReset)
            afterReset();
    };
    popup.addAndMakeVisible (button);
}

void OptionBindings::reset()
{
    // Keys are removed before any show runs, so each show reads its option's default. Shows use
    // dontSendNotification, so nothing is written back.
    for (const auto& key : boundKeys)
        state().removeProperty (key, nullptr);
    for (const auto& show : showStored)
        show();
}

} // namespace velunk
