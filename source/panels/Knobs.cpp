#include "Knobs.h"

#include "look/Palette.h"
#include "look/UiHelpers.h"
#include "frame/KnobSets.h"
#include "frame/StateKeys.h"

#include <cmath>

namespace velunk
{

namespace
{

using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

const juce::Colour optOutRingColour = juce::Colour (0xFFB43A32).withAlpha (0.85f);
constexpr float optOutRingThickness = 1.6f;

// The slider's look, the same on every knob: turned by vertical and
// horizontal drags, no text box, the value bubble while dragging only.
void setUpSlider (RClickSlider& slider, juce::RangedAudioParameter* param, KnobSets& sets, int capRole)
{
    slider.touchParam = param;
    slider.sets = &sets;
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.getProperties().set (capRoleProperty, capRole);
    slider.setPopupDisplayEnabled (true, false, nullptr);
}

// A knob that names no parameter stays unbound: the tree's attachment would
// have nothing to hold.
std::unique_ptr<SliderAttachment> attach (juce::AudioProcessorValueTreeState& apvts, const juce::String& paramId,
                                          juce::Slider& slider, const juce::RangedAudioParameter* param)
{
    if (param == nullptr)
        return nullptr;
    return std::make_unique<SliderAttachment> (apvts, paramId, slider);
}

// A double-click, or an alt-click, returns the knob to its parameter's
// default. Set after the attachment, which gives the slider its range.
void returnToDefaultOnDoubleClick (juce::Slider& slider, const juce::RangedAudioParameter* param)
{
    if (param == nullptr)
        return;
    const auto defaultValue = param->convertFrom0to1 (param->getDefaultValue());
    slider.setDoubleClickReturnValue (true, (double) defaultValue, juce::ModifierKeys::altModifier);
}

// The right-click action of every knob. The opt-out hook may rebuild what it
// likes, the knob included, so the knob is only repainted while it still
// exists.
void installOptOutToggle (RClickSlider& slider, const juce::String& paramId, juce::Component& knob)
{
    slider.onRightClick =
        [paramId, &optOut = slider.sets->optOut, safeKnob = juce::Component::SafePointer<juce::Component> (&knob)]
    {
        optOut.set (paramId, ! optOut.isOn (paramId));
        if (safeKnob != nullptr)
            safeKnob->repaint();
    };
}

// Runs a copy, so that a callback that deletes the knob does not delete the
// function while it runs.
void runRightClick (const std::function<void()>& onRightClick)
{
    auto callback = onRightClick;
    callback();
}

// The value a slider keeps, telling its listeners of a change at once. The
// framework's own tells them through a message posted for each change; its
// one listener, the slider, then finds the value it already shows. A knob
// the animator turns would post one for every move.
class ValueToldAtOnce : public juce::Value::ValueSource
{
public:
    explicit ValueToldAtOnce (const juce::var& initial) : value (initial) {}

    juce::var getValue() const override { return value; }

    void setValue (const juce::var& newValue) override
    {
        if (newValue.equalsWithSameType (value))
            return;
        value = newValue;
        sendChangeMessage (true);
    }

private:
    juce::var value;
};

juce::String withoutTrailingPointZero (const juce::String& text)
{
    return text.endsWith (".0") ? text.dropLastCharacters (2) : text;
}

} // namespace

//==============================================================================
juce::String valueBubbleText (const juce::RangedAudioParameter& param, double plainValue)
{
    juce::String text;
    if (dynamic_cast<const juce::AudioParameterFloat*> (&param) != nullptr)
    {
        text = juce::String (plainValue, 3);
        if (text.containsChar ('.'))
            text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
        if (text == "-0")
            text = "0";
    }
    else
    {
        text = param.getText (param.convertTo0to1 ((float) plainValue), 0);
    }

    const auto unit = param.getLabel();
    return unit.isEmpty() ? text : text + " " + unit;
}

void keepBubbleInsideEditor (juce::Slider& slider)
{
    juce::Component* parent = slider.findParentComponentOfClass<juce::AudioProcessorEditor>();
    if (parent == nullptr)
        parent = slider.getTopLevelComponent();
    if (parent == &slider)
        parent = nullptr;
    slider.setPopupDisplayEnabled (true, false, parent);
}

//==============================================================================
RClickSlider::RClickSlider()
{
    getValueObject().referTo (juce::Value (new ValueToldAtOnce (getValue())));
}

RClickSlider::~RClickSlider()
{
    // A knob destroyed while held must not leave its parameter frozen for the
    // animator.
    release();
}

void RClickSlider::paint (juce::Graphics& g)
{
    // Only the knob look draws a part of the knob; under another the knob is
    // drawn whole over what lies beneath it, as a lamp is.
    auto* knobLook = VelunkLookAndFeel::knobLookOf (getLookAndFeel());
    if (knobLook == nullptr)
    {
        if (! leftOut)
            juce::Slider::paint (g);
        return;
    }
    knobLook->knobPart = leftOut ? KnobPart::still : overKept ? KnobPart::pointer : KnobPart::whole;
    juce::Slider::paint (g);
    knobLook->knobPart = KnobPart::whole;
}

void RClickSlider::paintOverChildren (juce::Graphics& g)
{
    if (! leftOut && paintOverKnob)
        paintOverKnob (g);
}

void RClickSlider::mouseDown (const juce::MouseEvent& e)
{
    if (isPopupPress (e))
    {
        rightPressed = static_cast<bool> (onRightClick);
        if (rightPressed)
        {
            runRightClick (onRightClick);
            return;
        }
    }
    else
    {
        rightPressed = false;
    }

    if (touchParam != nullptr && sets != nullptr)
        sets->touched.insert (touchParam);

    keepBubbleInsideEditor (*this);
    juce::Slider::mouseDown (e);
}

void RClickSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! rightPressed)
        juce::Slider::mouseDrag (e);
}

void RClickSlider::mouseUp (const juce::MouseEvent& e)
{
    if (! rightPressed)
        juce::Slider::mouseUp (e);

    release();
    rightPressed = false;
}

void RClickSlider::release()
{
    if (sets != nullptr)
        sets->touched.erase (touchParam);
}

void RClickSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! isPopupPress (e))
        juce::Slider::mouseDoubleClick (e);
}

juce::String RClickSlider::getTextFromValue (double value)
{
    return touchParam != nullptr ? valueBubbleText (*touchParam, value) : juce::Slider::getTextFromValue (value);
}

//==============================================================================
bool showsOptOutRing (const juce::AudioProcessorValueTreeState& apvts, const KnobSets& sets,
                      const juce::String& paramId)
{
    // The set first: most knobs are in animation, and the state's flag is
    // looked up by name.
    return ! sets.optOut.isOn (paramId) && readFlag (apvts.state, options::animOn);
}

std::vector<ScaleMark> knobScaleMarks (juce::Rectangle<float> sliderBounds, int knobWidth)
{
    constexpr float pi = juce::MathConstants<float>::pi;
    constexpr int boxWidth = 22, boxHeight = 8;

    const int intervals = knobWidth >= 68 ? 4 : 2;
    const float radius = sliderBounds.getWidth() / 2.0f + 6.5f;
    const auto centre = sliderBounds.getCentre();

    std::vector<ScaleMark> marks;
    for (int i = 0; i <= intervals; ++i)
    {
        const float t = (float) i / (float) intervals;
        const float angle = 1.2f * pi + 1.6f * pi * t;
        const int x = (int) std::trunc (centre.x + radius * std::sin (angle));
        const int y = (int) std::trunc (centre.y - radius * std::cos (angle));
        const int left = x < boxWidth / 2 ? 0 : juce::jmin (x - boxWidth / 2, knobWidth - boxWidth);
        marks.push_back ({ { left, y - boxHeight / 2, boxWidth, boxHeight }, t });
    }
    return marks;
}

//==============================================================================
LabeledKnob::LabeledKnob (juce::AudioProcessorValueTreeState& tree, KnobSets& sets, const juce::String& id,
                          const juce::String& legend, int capRole)
    : paramId (id),
      apvts (tree),
      param (tree.getParameter (id))
{
    setUpSlider (slider, param, sets, capRole);
    addAndMakeVisible (slider);

    label.setText (legend, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (uiFont (9.5f));
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);

    attachment = attach (apvts, paramId, slider, param);
    installOptOutToggle (slider, paramId, *this);
    returnToDefaultOnDoubleClick (slider, param);
}

LabeledKnob::~LabeledKnob() = default;

void LabeledKnob::mouseDown (const juce::MouseEvent& e)
{
    if (isPopupPress (e) && slider.onRightClick)
        runRightClick (slider.onRightClick);
}

void LabeledKnob::resized()
{
    const auto b = getLocalBounds();
    const int w = b.getWidth(), h = b.getHeight();

    const int labelHeight = juce::jmin (h, 13);
    label.setBounds (b.getX(), b.getY() + h - labelHeight, w, labelHeight);

    // The largest centred square above the label, inset for the scale numbers.
    const int above = h - labelHeight;
    const int side = juce::jmin (above, w);
    const int knob = juce::jmax (0, side - 18);
    slider.setBounds (b.getX() + (w - side) / 2 + 9, b.getY() + (above - side) / 2 + 9, knob, knob);
}

void LabeledKnob::paint (juce::Graphics& g)
{
    if (param == nullptr)
        return;

    const auto r = slider.getBounds().toFloat();

    if (showsOptOutRing (apvts, *slider.sets, paramId))
    {
        g.setColour (optOutRingColour);
        g.drawEllipse (r.getX() - 3.0f, r.getY() - 3.0f, juce::jmax (0.0f, r.getWidth() + 6.0f),
                       juce::jmax (0.0f, r.getHeight() + 6.0f), optOutRingThickness);
    }

    g.setColour (colours::text);
    g.setFont (uiFont (6.5f));
    for (const auto& mark : knobScaleMarks (r, getWidth()))
        g.drawText (formatValue (param->convertFrom0to1 (mark.proportion)), mark.box, juce::Justification::centred,
                    true);
}

juce::String LabeledKnob::formatValue (float v)
{
    if (! std::isfinite (v))
        return "0";

    const float a = std::abs (v);

    if (a >= 1000.0f)
        return withoutTrailingPointZero (juce::String (v / 1000.0f, 1)) + "k";

    if (a >= 10.0f)
        return juce::String ((juce::int64) std::nearbyint ((double) v)); // ties to even

    if (a >= 0.95f)
        return withoutTrailingPointZero (juce::String (v, 1));

    if (a >= 0.095f)
        return juce::String (v, 1).replace ("0.", ".");

    if (v == 0.0f)
        return "0";

    auto text = juce::String (v, 3).replace ("0.", ".");
    while (text.endsWithChar ('0'))
        text = text.dropLastCharacters (1);

    // Too small for three decimals: nothing but the point (and a sign) is left.
    if (text == "." || text == "-.")
        return "0";
    return text;
}

//==============================================================================
MiniKnob::MiniKnob (juce::AudioProcessorValueTreeState& tree, KnobSets& sets, const juce::String& id, int capRole)
    : paramId (id),
      apvts (tree)
{
    auto* param = tree.getParameter (id);

    setUpSlider (slider, param, sets, capRole);
    slider.paintOverKnob = [this] (juce::Graphics& g) { paintRing (g); };
    addAndMakeVisible (slider);

    attachment = attach (apvts, paramId, slider, param);
    installOptOutToggle (slider, paramId, *this);
    returnToDefaultOnDoubleClick (slider, param);
}

MiniKnob::~MiniKnob() = default;

void MiniKnob::resized()
{
    slider.setBounds (getLocalBounds());
}

void MiniKnob::paintRing (juce::Graphics& g)
{
    if (! showsOptOutRing (apvts, *slider.sets, paramId))
        return;

    const auto b = slider.getLocalBounds().toFloat();
    g.setColour (optOutRingColour);
    g.drawEllipse (b.getX() + 1.5f, b.getY() + 1.5f, juce::jmax (0.0f, b.getWidth() - 3.0f),
                   juce::jmax (0.0f, b.getHeight() - 3.0f), optOutRingThickness);
}

} // namespace velunk
