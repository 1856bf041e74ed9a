#include "Controls.h"

#include "Knobs.h"

#include "look/Palette.h"
#include "look/UiHelpers.h"

#include <cmath>

namespace velunk
{

//==============================================================================
SemitoneStepper::SemitoneStepper (juce::AudioProcessorValueTreeState& apvts, const juce::String& paramId_)
    : paramId (paramId_),
      param (apvts.getParameter (paramId))
{
    if (param != nullptr)
        attachment = std::make_unique<juce::ParameterAttachment> (*param, [this] (float v) { updateLabel (v); });

    minusButton.onClick = [this] { step (-1); };
    plusButton.onClick = [this] { step (1); };
    addAndMakeVisible (minusButton);
    addAndMakeVisible (plusButton);

    if (attachment != nullptr)
        attachment->sendInitialUpdate();
}

SemitoneStepper::~SemitoneStepper()
{
    // No parameter change may reach the label while the members go.
    attachment.reset();
}

void SemitoneStepper::updateLabel (float v)
{
    value = std::isfinite (v) ? std::round (v) : 0.0f;
    const auto n = (juce::int64) value;
    text = (n > 0 ? "+" : "") + juce::String (n) + " ST";
    repaint();
}

// Steps from the shown (rounded) value, so a parameter at 2.4 goes to 3; the
// shown value changes only when the parameter answers.
void SemitoneStepper::step (int semitones)
{
    if (attachment == nullptr)
        return;

    const auto& range = param->getNormalisableRange();
    attachment->setValueAsCompleteGesture (juce::jlimit (range.start, range.end, value + (float) semitones));
}

void SemitoneStepper::resized()
{
    auto b = getLocalBounds();
    minusButton.setBounds (b.removeFromLeft (juce::jmin (b.getWidth(), 22)));
    plusButton.setBounds (b.removeFromRight (juce::jmin (b.getWidth(), 22)));
    textArea = b;
}

void SemitoneStepper::paint (juce::Graphics& g)
{
    g.setColour (colours::text);
    g.setFont (uiFont (11.0f, juce::Font::bold));
    g.drawText (text, textArea, juce::Justification::centred, true);
}

//==============================================================================
ModeBox::ModeBox (juce::AudioProcessorValueTreeState& apvts, const juce::String& paramId_,
                  const juce::StringArray& items)
    : paramId (paramId_)
{
    // The framework's attachment maps choice index i to item ID i + 1.
    box.addItemList (items, 1);
    addAndMakeVisible (box);

    if (apvts.getParameter (paramId) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (apvts, paramId, box);
}

ModeBox::~ModeBox() = default;

void ModeBox::resized()
{
    box.setBounds (getLocalBounds());
}

//==============================================================================
HoldButton::~HoldButton()
{
    // The framework reports nothing when a held button goes away; without this
    // a panel closed under the mouse would leave its gate held.
    if (onHold && isDown())
        onHold (false);
}

void HoldButton::buttonStateChanged()
{
    if (onHold)
        onHold (isDown());
}

//==============================================================================
ToggleSwitch::ToggleSwitch (juce::AudioProcessorValueTreeState& apvts, const juce::String& id,
                            const juce::String& caption)
    : juce::TextButton (caption),
      paramId (id)
{
    setClickingTogglesState (true);
    if (apvts.getParameter (paramId) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (apvts, paramId, *this);
}

ToggleSwitch::~ToggleSwitch() = default;

//==============================================================================
Fader::Fader (juce::AudioProcessorValueTreeState& apvts, const juce::String& id)
    : juce::Slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox),
      paramId (id)
{
    // The bubble goes 2 s after the last change; each press puts it on the editor.
    setPopupDisplayEnabled (true, false, nullptr, 2000);
    param = apvts.getParameter (paramId);
    if (param != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (apvts, paramId, *this);
}

Fader::~Fader() = default;

void Fader::paint (juce::Graphics& g)
{
    if (! leftOut)
        juce::Slider::paint (g);
}

void Fader::mouseDown (const juce::MouseEvent& e)
{
    keepBubbleInsideEditor (*this);
    juce::Slider::mouseDown (e);
}

juce::String Fader::getTextFromValue (double value)
{
    return param != nullptr ? valueBubbleText (*param, value) : juce::Slider::getTextFromValue (value);
}

} // namespace velunk
