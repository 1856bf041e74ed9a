/*
 * Tests LabeledKnob, MiniKnob, LabeledKnob::formatValue and knobScaleMarks. Each test's fixture
 * has its own ParameterHost, whose knob sets hold the opt-out set (ids toggled by right or control
 * clicks, kept in excluded) and the touched set (parameters held by a left press). The fixture's
 * BubbleHost parents the slider's value popup. Tests cover number formatting, scale mark
 * placement, layout and binding, then the mouse paths: a left drag turns and touches, a right or
 * control click toggles the opt-out, and a double click or alt click resets to the default. Later
 * tests check cleanup when a held knob is destroyed, the inert case of an unknown id, and what is
 * painted for the opt-out ring and the scale.
 */
#include "panels/Knobs.h"

#include "../frame/ParameterHost.h"
#include "HandlerMouse.h"
#include "look/UiHelpers.h"
#include "frame/KnobSets.h"

#include <gtest/gtest.h>

namespace
{

using namespace velunk;
using velunk::test::HandlerMouse;

// Timbre: 0..10, default 2.5, continuous.
const juce::String timbre = "osc1.timbre";

// Every test has a host of its own, and so knob sets of its own.
class KnobTest : public ::testing::Test
{
protected:
    // JUCE's getParameter returns null for an unknown id, which the inert-knob tests compare
    // against.
    juce::RangedAudioParameter* param (const juce::String& id) { return host.params.getParameter (id); }

    // Gives the drag popup this parent instead of the desktop, which would need a display.
    void hostBubble (juce::Slider& slider) { bubbles.take (slider); }

    // A labelled knob laid out at 80 x 93: the slider at (9, 9, 62, 62).
    std::unique_ptr<LabeledKnob> makeKnob (const juce::String& id = timbre)
    {
        auto knob = std::make_unique<LabeledKnob> (host.params, host.knobSets, id, "TIMBRE", capRoleDefault);
        knob->setBounds (0, 0, 80, 93);
        hostBubble (knob->slider);
        return knob;
    }

    // The centre of the 62-pixel slider in its own coordinates, because the mouse events go
    // straight to the slider.
    static constexpr juce::Point<float> onKnob { 31.0f, 31.0f };

    velunk::test::ParameterHost host;
    velunk::test::BubbleHost bubbles;
    // References into this test's host, so changes the knobs make are visible here directly.
    KnobOptOut& optOut = host.knobSets.optOut;
    std::set<const juce::RangedAudioParameter*>& touched = host.knobSets.touched;
};

//==============================================================================
TEST (KnobValueText, ScaleNumbersAreShortAndReadable)
{
    // At 1000 and above, values are shown in thousands with at most one decimal and no trailing
    // zero (1500 gives "1.5k", 1000 gives "1k"). 999.6 rounds to "1000" without the k. From 10 up,
    // halves go to the even neighbour: 12.5 gives "12" and 13.5 gives "14". Below 10 one decimal
    // is shown. Below 1 the leading zero is dropped and up to three decimals are kept (0.0949
    // gives ".095"). -0 and NaN give "0".
    const std::pair<float, const char*> cases[] = {
        { 1500.0f, "1.5k" },
        { 20000.0f, "20k" },
        { -2000.0f, "-2k" },
        { 1000.0f, "1k" },
        { 999.6f, "1000" },
        { 440.3f, "440" },
        { 12.5f, "12" },
        { 13.5f, "14" },
        { -12.5f, "-12" },
        { 10.0f, "10" },
        { 9.99f, "10" },
        { 9.96f, "10" },
        { 2.5f, "2.5" },
        { 1.0f, "1" },
        { 0.96f, "1" },
        { -3.0f, "-3" },
        { 0.94f, ".9" },
        { 0.5f, ".5" },
        { -0.3f, "-.3" },
        { 0.1f, ".1" },
        { 0.0949f, ".095" },
        { 0.05f, ".05" },
        { 0.004f, ".004" },
        { -0.05f, "-.05" },
        { 0.0f, "0" },
        { -0.0f, "0" },
        { std::nanf (""), "0" },
        // Nothing left at three decimals: plain zero, never "." or "-.".
        { 0.0004f, "0" },
        { -0.0004f, "0" },
        { 0.0005f, ".001" },
    };
    for (const auto& [v, text] : cases)
        EXPECT_EQ (LabeledKnob::formatValue (v), juce::String (text)) << v;
}

TEST (KnobScale, NarrowKnobsShowThreeNumbersWideOnesFive)
{
    const juce::Rectangle<float> slider (9.0f, 9.0f, 49.0f, 49.0f);
    for (const auto& [width, count] : { std::pair { 67, 3 }, std::pair { 68, 5 } })
    {
        // At 67 pixels wide the knob gets 3 marks and at 68 it gets 5. Either way the ends sit at
        // proportions 0 and 1 and the middle mark at 0.5.
        const auto marks = knobScaleMarks (slider, width);
        ASSERT_EQ ((int) marks.size(), count) << width;
        EXPECT_FLOAT_EQ (marks.front().proportion, 0.0f);
        EXPECT_FLOAT_EQ (marks[marks.size() / 2].proportion, 0.5f);
        EXPECT_FLOAT_EQ (marks.back().proportion, 1.0f);
    }
}

TEST (KnobScale, NumbersFollowTheArcAndStayInsideTheKnob)
{
    // Centre (40, 40), numbers on radius 31 + 6.5 = 37.5.
    const auto marks = knobScaleMarks ({ 9.0f, 9.0f, 62.0f, 62.0f }, 80);
    ASSERT_EQ (marks.size(), 5u);

    // The middle number sits straight above the knob: x 40 - 11, y trunc (2.5) - 4.
    EXPECT_EQ (marks[2].box, juce::Rectangle<int> (29, -2, 22, 8));
    // The lowest left one (x = 40 - 37.5 sin 36 deg = 17.9) keeps its place...
    EXPECT_EQ (marks[0].box, juce::Rectangle<int> (6, 66, 22, 8));
    // ... the left one (x = 4.3) is pinned to the left edge, the right one to
    // width - 22.
    EXPECT_EQ (marks[1].box.getX(), 0);
    EXPECT_EQ (marks[3].box.getX(), 80 - 22);
    // The lowest right mark mirrors the lowest left one: its centre is x = 40 + 37.5 sin 36 deg =
    // 62.0, and minus half the box gives 62 - 11 = 51.
    EXPECT_EQ (marks[4].box.getX(), 62 - 11);
    for (const auto& m : marks)
        EXPECT_EQ (m.box.getWidth(), 22);
}

//==============================================================================
TEST_F (KnobTest, LayoutPutsTheLabelUnderAnInsetSquareKnob)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> slider, label;
    };
    // The label takes the bottom 13 rows, and the slider is the largest square inset by 9 in the
    // space above it. At 80 x 93 that gives 80 - 18 = 62. At 100 x 60 the space above the label is
    // 47 tall, so the side is 29, centred at x (100 - 29) / 2 = 35. At 50 x 90 the side is 32,
    // centred at y (77 - 32) / 2 = 22. At 20 x 10 the slider is empty and the label fills
    // everything.
    const Case cases[] = {
        { 80, 93, { 9, 9, 62, 62 }, { 0, 80, 80, 13 } },
        { 100, 60, { 35, 9, 29, 29 }, { 0, 47, 100, 13 } }, // wide: centred sideways
        { 50, 90, { 9, 22, 32, 32 }, { 0, 77, 50, 13 } },   // tall: centred upright
        { 20, 10, { 19, 9, 0, 0 }, { 0, 0, 20, 10 } },      // too small: nothing but the label
    };
    auto knob = makeKnob();
    for (const auto& c : cases)
    {
        knob->setBounds (0, 0, c.w, c.h);
        EXPECT_EQ (knob->slider.getBounds(), c.slider) << c.w << " x " << c.h;
        EXPECT_EQ (knob->label.getBounds(), c.label) << c.w << " x " << c.h;
    }
}

TEST_F (KnobTest, IsARotaryWithoutTextBoxBoundToItsParameter)
{
    auto knob = makeKnob();
    auto& s = knob->slider;
    EXPECT_EQ (s.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (s.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ ((int) s.getProperties()[capRoleProperty], (int) capRoleDefault);
    // touchParam is the parameter the slider adds to the touched set while pressed.
    EXPECT_EQ (s.touchParam, param (timbre));
    EXPECT_DOUBLE_EQ (s.getMinimum(), 0.0);
    EXPECT_DOUBLE_EQ (s.getMaximum(), 10.0);
    EXPECT_DOUBLE_EQ (s.getValue(), 2.5);

    EXPECT_EQ (knob->label.getText(), "TIMBRE");
    EXPECT_FLOAT_EQ (knob->label.getFont().getHeight(), 9.5f);
    bool self = true, children = true;
    knob->label.getInterceptsMouseClicks (self, children);
    // The label passes clicks on itself to the knob, which is how a label click reaches the
    // opt-out toggle.
    EXPECT_FALSE (self);

    // The parameter moving elsewhere moves the knob.
    host.set (timbre, 7.0f);
    EXPECT_DOUBLE_EQ (s.getValue(), 7.0);

    LabeledKnob red (host.params, host.knobSets, "prgA.morph", "MORPH", capRoleRed);
    EXPECT_EQ ((int) red.slider.getProperties()[capRoleProperty], (int) capRoleRed);
}

TEST_F (KnobTest, LeftDragTurnsTheParameterAndHoldsItInTheTouchSet)
{
    auto knob = makeKnob();
    HandlerMouse mouse (knob->slider);
    const auto* p = param (timbre);

    mouse.down (onKnob);
    EXPECT_EQ (touched.count (p), 1u);
    // A left press puts the parameter in the touched set and opens the value popup.
    EXPECT_NE (knob->slider.getCurrentPopupDisplay(), nullptr);

    // 250 pixels turn the whole range: 50 up and 25 right is 0.3 of it.
    mouse.dragBy (25.0f, -50.0f);
    EXPECT_NEAR (host.get (timbre), 2.5f + 3.0f, 1e-4f);
    EXPECT_EQ (touched.count (p), 1u);

    mouse.up();
    // Release clears the touched entry and closes the popup. Parameters start opted in, so isOn
    // stays true.
    EXPECT_TRUE (touched.empty());
    EXPECT_EQ (knob->slider.getCurrentPopupDisplay(), nullptr);
    EXPECT_NEAR (host.get (timbre), 5.5f, 1e-4f);
    EXPECT_TRUE (optOut.isOn (timbre));
}

TEST_F (KnobTest, RightOrControlClickTogglesTheOptOutAndNothingElse)
{
    for (const auto& mods : { velunk::test::rightButton, velunk::test::ctrlClick })
    {
        auto knob = makeKnob();
        int hookRuns = 0;
        optOut.onChanged = [&] { ++hookRuns; };
        HandlerMouse mouse (knob->slider);

        // The press only flips the opt-out and runs onChanged once. It sets rightPressed instead
        // of touching the parameter.
        mouse.down (onKnob, mods);
        EXPECT_FALSE (optOut.isOn (timbre));
        EXPECT_EQ (hookRuns, 1);
        EXPECT_TRUE (touched.empty());
        EXPECT_TRUE (knob->slider.rightPressed);

        // The drag and release of that press never reach the slider.
        mouse.dragBy (40.0f, -120.0f);
        mouse.up();
        EXPECT_FLOAT_EQ (host.get (timbre), 2.5f);
        EXPECT_TRUE (touched.empty());
        // The release clears rightPressed, and the value never moved during the drag.
        EXPECT_FALSE (knob->slider.rightPressed);

        // A second right or control click flips the opt-out back on.
        mouse.click (onKnob, mods);
        EXPECT_TRUE (optOut.isOn (timbre));
        EXPECT_EQ (hookRuns, 2);
        EXPECT_FLOAT_EQ (host.get (timbre), 2.5f);
        optOut.onChanged = nullptr;
    }
}

TEST_F (KnobTest, OptOutAndTouchAreIndependent)
{
    auto knob = makeKnob();
    HandlerMouse mouse (knob->slider);
    mouse.click (onKnob, velunk::test::rightButton);

    // A left press neither reads nor changes the opt-out: the knob stays opted out while touched.
    mouse.down (onKnob);
    EXPECT_FALSE (optOut.isOn (timbre));
    EXPECT_EQ (touched.count (param (timbre)), 1u);
    mouse.up();
    EXPECT_FALSE (optOut.isOn (timbre));
    EXPECT_TRUE (touched.empty());
}

TEST_F (KnobTest, DestroyingAHeldKnobLeavesNoTouchEntry)
{
    auto knob = makeKnob();
    auto mini = std::make_unique<MiniKnob> (host.params, host.knobSets, "seqA.s1");
    mini->setBounds (0, 0, 24, 24);
    hostBubble (mini->slider);

    HandlerMouse (knob->slider).down (onKnob);
    HandlerMouse (mini->slider).down ({ 12.0f, 12.0f });
    ASSERT_EQ (touched.size(), 2u);

    // Each knob removes only its own entry when destroyed, even mid-press.
    knob.reset();
    EXPECT_EQ (touched.count (param (timbre)), 0u);
    mini.reset();
    EXPECT_TRUE (touched.empty());
}

TEST_F (KnobTest, RightClickOnTheLabelTogglesLeftClickDoesNothing)
{
    auto knob = makeKnob();
    HandlerMouse mouse (*knob);
    const juce::Point<float> onLabel { 40.0f, 86.0f };

    // (40, 86) falls in the label rows 80..93 and is sent to the knob itself. A left click there
    // changes neither the opt-out nor the touched set.
    mouse.click (onLabel);
    EXPECT_TRUE (optOut.isOn (timbre));
    EXPECT_TRUE (touched.empty());

    mouse.click (onLabel, velunk::test::rightButton);
    EXPECT_FALSE (optOut.isOn (timbre));
    mouse.click (onLabel, velunk::test::ctrlClick);
    EXPECT_TRUE (optOut.isOn (timbre));
    EXPECT_FLOAT_EQ (host.get (timbre), 2.5f);
}

TEST_F (KnobTest, DoubleClickAndAltClickReturnToTheDefault)
{
    auto knob = makeKnob();
    HandlerMouse mouse (knob->slider);

    host.set (timbre, 8.0f);
    // Ends with touched empty, so the extra press of the double click leaves no entry behind.
    mouse.doubleClick (onKnob);
    EXPECT_FLOAT_EQ (host.get (timbre), 2.5f);
    EXPECT_TRUE (touched.empty());

    host.set (timbre, 8.0f);
    mouse.click (onKnob, velunk::test::altClick);
    EXPECT_FLOAT_EQ (host.get (timbre), 2.5f);

    // A right double-click toggles twice and leaves the value alone.
    host.set (timbre, 8.0f);
    // Two right presses toggle the opt-out off and on again, and the double-click callback does
    // not reset the value.
    mouse.doubleClick (onKnob, velunk::test::rightButton);
    EXPECT_FLOAT_EQ (host.get (timbre), 8.0f);
    EXPECT_TRUE (optOut.isOn (timbre));

    // A skewed parameter returns to its plain default (3 ms), not to the value
    // at the middle of its travel (50 ms).
    LabeledKnob attack (host.params, host.knobSets, "envA1.attack", "ATTACK", capRoleDefault);
    attack.setBounds (0, 0, 80, 93);
    hostBubble (attack.slider);
    host.set ("envA1.attack", 4.0f);
    HandlerMouse (attack.slider).doubleClick (onKnob);
    EXPECT_NEAR (host.get ("envA1.attack"), 0.003f, 1e-6f);
}

TEST_F (KnobTest, AKnobThatNamesNoParameterIsInert)
{
    auto knob = makeKnob ("osc99.nothing");
    EXPECT_EQ (knob->param, nullptr);
    EXPECT_EQ (knob->attachment, nullptr);
    EXPECT_EQ (knob->slider.touchParam, nullptr);

    // With no parameter, the slider still turns its own value, never enters the touched set, and
    // has no default to return to on a double click.
    HandlerMouse mouse (knob->slider);
    const auto before = knob->slider.getValue();
    mouse.down (onKnob);
    EXPECT_TRUE (touched.empty());
    mouse.dragBy (0.0f, -60.0f);
    mouse.up();
    const auto turned = knob->slider.getValue();
    mouse.doubleClick (onKnob);
    EXPECT_EQ (knob->slider.getValue(), turned);
    EXPECT_NE (turned, before);

    MiniKnob mini (host.params, host.knobSets, "osc99.nothing");
    EXPECT_EQ (mini.attachment, nullptr);
    EXPECT_EQ (mini.slider.touchParam, nullptr);
}

TEST_F (KnobTest, MiniKnobTogglesAndTurnsLikeTheLabelledOne)
{
    const juce::String stage = "seqA.s3";
    MiniKnob mini (host.params, host.knobSets, stage);
    mini.setBounds (0, 0, 24, 24);
    hostBubble (mini.slider);
    // A mini knob's slider fills its whole bounds, with no label or inset.
    EXPECT_EQ (mini.slider.getBounds(), mini.getLocalBounds());
    EXPECT_EQ ((int) mini.slider.getProperties()[capRoleProperty], (int) capRoleDefault);

    HandlerMouse mouse (mini.slider);
    mouse.click ({ 12.0f, 12.0f }, velunk::test::rightButton);
    EXPECT_FALSE (optOut.isOn (stage));
    EXPECT_TRUE (touched.empty());

    const float before = host.get (stage);
    const float span = param (stage)->getNormalisableRange().getRange().getLength();
    mouse.down ({ 12.0f, 12.0f });
    // 25 pixels up is 0.1 of the 250 pixels that turn the whole range, the same rate as the
    // labelled knob.
    mouse.dragBy (0.0f, -25.0f);
    EXPECT_NEAR (host.get (stage), before + 0.1f * span, 1e-4f * span);
    mouse.up();
    EXPECT_TRUE (touched.empty());
}

//==============================================================================
// Painting: the opt-out ring and the scale, probed in a software image.
juce::Image paint (juce::Component& c)
{
    // A cleared ARGB software image, so unpainted pixels keep alpha 0, which the ink count below
    // relies on.
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}

bool isRingRed (juce::Colour c)
{
    // Red counts as the ring colour when it is fairly opaque and its red is more than twice its
    // green and twice its blue.
    return c.getAlpha() > 100 && c.getRed() > 2 * c.getGreen() && c.getRed() > 2 * c.getBlue();
}

TEST_F (KnobTest, OptOutRingShowsOnlyWhileAnimatingAnOptedOutKnob)
{
    auto knob = makeKnob();
    MiniKnob mini (host.params, host.knobSets, "seqA.s1");
    mini.setBounds (0, 0, 30, 30);

    // On the labelled knob's ring (radius 34 around (40, 40)) at its left,
    // clear of the slider and the scale numbers; on the mini knob's ring
    // (radius 13.5 around (15, 15)) at its top.
    const auto ringOf = [&] { return paint (*knob).getPixelAt (6, 40); };
    const auto miniRingOf = [&] { return paint (mini).getPixelAt (15, 1); };

    struct Case
    {
        bool animOn, optedOut, ring;
    };
    // The ring must appear only when animOn is true in the state tree and the id is in the
    // excluded set.
    for (const auto& c : { Case { false, false, false }, Case { false, true, false }, Case { true, false, false },
                           Case { true, true, true } })
    {
        host.params.state.setProperty ("animOn", c.animOn, nullptr);
        optOut.excluded.clear();
        if (c.optedOut)
        {
            optOut.excluded.insert (timbre);
            optOut.excluded.insert ("seqA.s1");
        }
        EXPECT_EQ (isRingRed (ringOf()), c.ring) << c.animOn << c.optedOut;
        EXPECT_EQ (isRingRed (miniRingOf()), c.ring) << c.animOn << c.optedOut;
    }
    host.params.state.removeProperty ("animOn", nullptr);
}

TEST_F (KnobTest, ScaleNumbersAreDrawnOnlyForAKnownParameter)
{
    const auto inkOutsideTheSlider = [] (LabeledKnob& knob)
    {
        const auto image = paint (knob);
        // Expanded by one pixel so anti-aliased slider edges do not count as scale ink. Only rows
        // above the label are counted.
        const auto slider = knob.slider.getBounds().expanded (1);
        int ink = 0;
        for (int y = 0; y < knob.label.getY(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (! slider.contains (x, y) && image.getPixelAt (x, y).getAlpha() > 0)
                    ++ink;
        return ink;
    };

    // animOn is set and the unknown id is opted out, so a zero count also shows that the unknown
    // knob draws no ring.
    host.params.state.setProperty ("animOn", true, nullptr);
    optOut.excluded.insert ("osc99.nothing");

    auto known = makeKnob();
    auto unknown = makeKnob ("osc99.nothing");
    EXPECT_GT (inkOutsideTheSlider (*known), 20);
    EXPECT_EQ (inkOutsideTheSlider (*unknown), 0);
    host.params.state.removeProperty ("animOn", nullptr);
}

} // namespace
