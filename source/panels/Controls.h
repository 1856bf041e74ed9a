#pragma once

#include "paint/PixelCache.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The small panel controls besides the knobs. They reach parameters only
// through the framework's attachments. Message thread only.
namespace velunk
{

// A transposition in whole semitones ("+7 ST") between a minus and a plus
// button, each click one semitone. The parameter is the source of truth: a
// click sets the parameter, and the shown value follows the parameter from
// wherever it changes. A stepper whose ID names no parameter is built unbound
// and its buttons do nothing.
class SemitoneStepper : public juce::Component
{
public:
    SemitoneStepper (juce::AudioProcessorValueTreeState& apvts, const juce::String& paramId);
    ~SemitoneStepper() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Shows v rounded to whole semitones (halves away from zero).
    void updateLabel (float v);

    const juce::String paramId;
    juce::RangedAudioParameter* const param;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    float value = 0.0f;
    juce::TextButton minusButton { "-" };
    juce::TextButton plusButton { "+" };
    juce::String text { "0 ST" };
    juce::Rectangle<int> textArea;

private:
    void step (int semitones);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SemitoneStepper)
};

// A drop-down list bound to a choice parameter by index: the items must be
// the parameter's choices in order, item k (from 0) carrying ID k + 1.
class ModeBox : public juce::Component
{
public:
    ModeBox (juce::AudioProcessorValueTreeState& apvts, const juce::String& paramId, const juce::StringArray& items);
    ~ModeBox() override;

    void resized() override;

    const juce::String paramId;
    juce::ComboBox box;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeBox)
};

// A momentary push button that reports every change of its state: onHold
// gets true while the button is down, false otherwise, and false when the
// button is destroyed while held. The framework also reports hover changes,
// so onHold must accept repeated equal values.
class HoldButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;
    ~HoldButton() override;

    void buttonStateChanged() override;

    std::function<void (bool down)> onHold;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoldButton)
};

// A latching push button bound to a two-state parameter: a click flips the
// parameter, and the button follows the parameter from wherever it changes.
// A switch whose ID names no parameter is built unbound and only latches.
class ToggleSwitch : public juce::TextButton
{
public:
    ToggleSwitch (juce::AudioProcessorValueTreeState& apvts, const juce::String& paramId, const juce::String& caption);
    ~ToggleSwitch() override;

    const juce::String paramId;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleSwitch)
};

// A plain vertical slider bound to a parameter (the band levels of a filter
// bank): a value bubble while dragged, a double-click back to the default, and
// no part in knob animation. A fader whose ID names no parameter is unbound.
// Its panel's picture keeps what lies beneath it, so a move redraws the fader
// alone.
class Fader : public juce::Slider, public DrawnAlone
{
public:
    Fader (juce::AudioProcessorValueTreeState& apvts, const juce::String& paramId);
    ~Fader() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    juce::String getTextFromValue (double value) override;

    const juce::String paramId;
    juce::RangedAudioParameter* param = nullptr;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Fader)
};

} // namespace velunk
