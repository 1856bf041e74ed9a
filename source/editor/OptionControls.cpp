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
    g.fillAll (background);
    g.setColour (colours::accent);
    g.setFont (uiFont (12.0f, juce::Font::bold));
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
    g.setColour (value);
    g.setFont (uiFont (11.0f));
    g.drawText (text, area, juce::Justification::centredRight, true);
}

void optionLook::paintHint (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area)
{
    g.setColour (hint);
    g.setFont (uiFont (10.0f));
    g.drawText (text, area, juce::Justification::centredLeft, true);
}

void optionLook::layOut (juce::Component& popup, std::initializer_list<Place> places)
{
    const int w = popup.getWidth();
    for (const auto& p : places)
        p.control->setBounds (p.x, p.y, w - p.x - p.rightMargin, p.height);
}

juce::Rectangle<int> optionLook::resetButtonArea (const juce::Component& popup)
{
    return { popup.getWidth() - 150, popup.getHeight() - 34, 134, 24 };
}

//==============================================================================
juce::String optionText::percent (double fraction)
{
    const double hundredths = fraction * 100.0;
    return juce::String (std::isfinite (hundredths) ? std::lround (hundredths) : 0L) + "%";
}

juce::String optionText::percentRange (double low, double high)
{
    return percent (low) + " - " + percent (high);
}

juce::String optionText::speed (double speedOption)
{
    return juce::String (VelunkProcessor::Animator::speedFactor ((float) speedOption), 2) + "x";
}

juce::String optionText::lastRepatch (const juce::ValueTree& state)
{
    // The figures come with the patch, so they are outside text: a density
    // that does not read as a finite number means no line at all.
    const NumberOption density { stateKeys::rpLastDensity, std::numeric_limits<float>::quiet_NaN() };
    const float d = readOption (state, density);
    if (! std::isfinite (d))
        return {};
    const auto cables = safeXml::readInteger (state.getProperty (stateKeys::rpLastCableCount).toString());
    return "Last repatch: " + percent (d) + " / " + juce::String (cables) + " cables";
}

//==============================================================================
OptionBindings::OptionBindings (juce::AudioProcessorValueTreeState& p) : parameters (p) {}

void OptionBindings::bind (juce::ToggleButton& toggle, const FlagOption& option, const juce::String& text,
                           std::function<void()> afterClick)
{
    toggle.setButtonText (text);
    toggle.setComponentID (option.key);
    toggle.setColour (juce::ToggleButton::textColourId, optionLook::label);
    toggle.setColour (juce::ToggleButton::tickColourId, colours::accent);

    auto show = [this, &toggle, option]
    {
        toggle.setToggleState (readFlag (state(), option), juce::dontSendNotification);
    };
    show();
    toggle.onClick = [this, &toggle, key = option.key, afterClick = std::move (afterClick)]
    {
        state().setProperty (key, toggle.getToggleState(), nullptr);
        if (afterClick)
            afterClick();
    };

    boundKeys.add (option.key);
    showStored.push_back (std::move (show));
}

namespace
{
void styleSlider (juce::Slider& slider, juce::Slider::SliderStyle style, double lowEnd)
{
    slider.setSliderStyle (style);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange (lowEnd, 1.0, 0.01);
}
} // namespace

void OptionBindings::bind (OptionSlider& slider, const NumberOption& option, double lowEnd,
                           std::function<void()> afterChange)
{
    styleSlider (slider, juce::Slider::LinearHorizontal, lowEnd);
    slider.setComponentID (option.key);

    auto show = [this, &slider, option]
    {
        slider.setValue (readOption (state(), option), juce::dontSendNotification);
    };
    show();
    slider.onMoved = [this, &slider, key = option.key, afterChange = std::move (afterChange)]
    {
        state().setProperty (key, slider.getValue(), nullptr);
        if (afterChange)
            afterChange();
    };

    boundKeys.add (option.key);
    showStored.push_back (std::move (show));
}

void OptionBindings::bindRange (OptionSlider& slider, const NumberOption& low, const NumberOption& high,
                                double lowEnd, std::function<void()> afterChange)
{
    styleSlider (slider, juce::Slider::TwoValueHorizontal, lowEnd);
    slider.setComponentID (low.key);

    auto show = [this, &slider, low, high]
    {
        slider.setMinAndMaxValues (readOption (state(), low), readOption (state(), high),
                                   juce::dontSendNotification);
    };
    show();
    slider.onMoved = [this, &slider, lowKey = low.key, highKey = high.key,
                            afterChange = std::move (afterChange)]
    {
        state().setProperty (lowKey, slider.getMinValue(), nullptr);
        state().setProperty (highKey, slider.getMaxValue(), nullptr);
        if (afterChange)
            afterChange();
    };

    boundKeys.add (low.key);
    boundKeys.add (high.key);
    showStored.push_back (std::move (show));
}

void OptionBindings::reset()
{
    for (const auto& key : boundKeys)
        state().removeProperty (key, nullptr);
    for (const auto& show : showStored)
        show();
}

} // namespace velunk
