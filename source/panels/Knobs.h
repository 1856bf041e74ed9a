#pragma once

#include "look/KnobLook.h"
#include "paint/PixelCache.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// The rotary controls of the module panels. They reach their parameter only
// through the parameter tree and touch the knob sets of their instance, handed
// to them at construction (the opt-out set by ID, the touch set by parameter).
// Message thread only.
namespace velunk
{

struct KnobSets;

// The text of a knob's or fader's value bubble: the parameter's own text for
// a value (a choice's name, a whole number), a continuous value with at most
// three decimals and no trailing zeros; then the parameter's unit, if it has one.
juce::String valueBubbleText (const juce::RangedAudioParameter& param, double plainValue);

// Run before a press shows the slider's value bubble: the bubble becomes a
// child of the editor (or of the top-level component when there is no
// editor), never a window of its own, so it stays inside a host's window and
// needs no compositing to look right.
void keepBubbleInsideEditor (juce::Slider& slider);

// A slider that hands a right-click (or control-click) to a callback instead
// of dragging, marks its parameter as held in the touch set while the user
// has it under the mouse, and keeps the framework's drag, value bubble and
// double-click return for every other press. Its panel's picture keeps the
// knob but its pointer (under the knob look; under another, nothing of it),
// so a move of the value draws the pointer alone.
class RClickSlider : public juce::Slider, public DrawnAlone
{
public:
    RClickSlider();
    ~RClickSlider() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    bool paintsWhileLeftOut() const override { return true; }

    // Drawn over the knob, pointer and all, as part of what moves with it:
    // the opt-out mark of a knob with no room around it.
    std::function<void (juce::Graphics&)> paintOverKnob;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    juce::String getTextFromValue (double value) override;

    // Run on a right-click or control-click press; such a press (and its
    // drag and release) then never reaches the slider.
    std::function<void()> onRightClick;

    // The parameter held in the touch set while the knob is pressed; null
    // for a knob that names no parameter.
    juce::RangedAudioParameter* touchParam = nullptr;

    // The sets of the instance the knob belongs to; they outlive the knob.
    KnobSets* sets = nullptr;

    // The current press was taken by onRightClick.
    bool rightPressed = false;

private:
    void release();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RClickSlider)
};

// The slider's opt-out mark: drawn while animation is on and the knob is out
// of it.
bool showsOptOutRing (const juce::AudioProcessorValueTreeState& apvts, const KnobSets& sets,
                      const juce::String& paramId);

// One number of a knob's scale: where it sits in the knob component and the
// knob travel (0..1) whose value it shows.
struct ScaleMark
{
    juce::Rectangle<int> box;
    float proportion;
};

// The scale numbers around a slider at sliderBounds inside a knob component
// knobWidth pixels wide: three on a narrow knob, five from 68 pixels on,
// following the default rotary arc, their boxes kept inside the component.
std::vector<ScaleMark> knobScaleMarks (juce::Rectangle<float> sliderBounds, int knobWidth);

// The standard panel knob: a slider bound to one parameter, its legend
// underneath, a ring of scale numbers, and a red ring while the knob is out of
// animation. A knob whose ID names no parameter is built unbound and inert.
class LabeledKnob : public juce::Component, public HoldsDrawnAlone
{
public:
    LabeledKnob (juce::AudioProcessorValueTreeState& apvts, KnobSets& sets, const juce::String& paramId,
                 const juce::String& label, int capRole = capRoleDefault);
    ~LabeledKnob() override;

    // Presses outside the slider (the label lets them through): a popup press
    // toggles the opt-out like a right-click on the knob.
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // The short text of a scale number: 1.5k, 440, 2.5, .5, .05, 0.
    static juce::String formatValue (float v);

    RClickSlider slider;
    juce::Label label;
    const juce::String paramId;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    juce::AudioProcessorValueTreeState& apvts;
    juce::RangedAudioParameter* const param;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabeledKnob)
};

// The small unlabelled knob of the sequencer stages: the same binding and
// opt-out ring as the labelled knob, the slider filling the component and
// the ring drawn over it.
class MiniKnob : public juce::Component, public HoldsDrawnAlone
{
public:
    MiniKnob (juce::AudioProcessorValueTreeState& apvts, KnobSets& sets, const juce::String& paramId,
              int capRole = capRoleDefault);
    ~MiniKnob() override;

    void resized() override;

    RClickSlider slider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    const juce::String paramId;
    juce::AudioProcessorValueTreeState& apvts;

private:
    // Drawn by the slider, which fills the knob, after its own paint.
    void paintRing (juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MiniKnob)
};

} // namespace velunk
