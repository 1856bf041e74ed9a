/*
 * Tests the panel controls (SemitoneStepper, ModeBox, HoldButton and ToggleSwitch) against the
 * test ParameterHost, driving them with HandlerMouse events sent straight to their handlers with
 * no window. Stepper tests cover the label format, rounding, range ends, gesture bracketing,
 * layout and an id with no parameter. ModeBox tests check the mapping between item id and choice
 * index in both directions. HoldButton tests check when onHold reports true and false, including
 * destruction mid-press. ToggleSwitch tests check that a click flips the parameter and that the
 * switch follows outside changes or latches alone when unbound.
 */
#include "panels/Controls.h"

#include "../frame/ParameterHost.h"
#include "HandlerMouse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using namespace velunk;
using velunk::test::HandlerMouse;

const juce::String transpose = "osc1.transpose"; // -24..24 whole steps, default 0

class ControlsTest : public ::testing::Test
{
protected:
    // Press and release at (5, 5) in the button's own coordinates, delivered straight to its
    // handlers, so a click needs no window or screen position.
    void click (juce::Button& button) { HandlerMouse (button).click ({ 5.0f, 5.0f }); }

    // gtest builds a new fixture for each TEST_F, so parameter values set in one test never carry
    // into the next.
    velunk::test::ParameterHost host;
};

//==============================================================================
TEST_F (ControlsTest, StepperShowsWholeSemitonesWithASignedPlus)
{
    SemitoneStepper stepper (host.params, transpose);
    EXPECT_EQ (stepper.text, "0 ST");

    // Halves round away from zero, as std::round does: 2.5 shows "+3 ST" and -2.5 shows "-3 ST".
    // -0.4 rounds to -0 and must still show "0 ST", never "-0 ST". Only positive values get the
    // plus sign.
    const std::pair<float, const char*> cases[] = {
        { 7.0f, "+7 ST" },  { 0.0f, "0 ST" },  { -12.0f, "-12 ST" }, { 2.5f, "+3 ST" },
        { -2.5f, "-3 ST" }, { 2.4f, "+2 ST" }, { -0.4f, "0 ST" },    { 0.4f, "0 ST" },
    };
    for (const auto& [v, text] : cases)
    {
        stepper.updateLabel (v);
        EXPECT_EQ (stepper.text, juce::String (text)) << v;
        // The stored value is the rounded one, and the plus and minus buttons step from it.
        EXPECT_EQ (stepper.value, std::round (v)) << v;
    }
}

// Stepping starts from the rounded value, not the raw one: 2.4 shows +2, plus writes 3.0 (not
// 3.4), and two minus clicks from 3 give 1.
TEST_F (ControlsTest, StepperFollowsTheParameterAndStepsFromTheRoundedValue)
{
    // A continuous parameter can sit between semitones.
    const juce::String timbre = "osc1.timbre";
    host.set (timbre, 2.4f);
    SemitoneStepper stepper (host.params, timbre);
    EXPECT_EQ (stepper.text, "+2 ST");

    click (stepper.plusButton);
    EXPECT_FLOAT_EQ (host.get (timbre), 3.0f);
    EXPECT_EQ (stepper.text, "+3 ST");

    click (stepper.minusButton);
    click (stepper.minusButton);
    EXPECT_FLOAT_EQ (host.get (timbre), 1.0f);
    EXPECT_EQ (stepper.text, "+1 ST");

    // A change from elsewhere (preset, generator, host) shows the same way.
    host.set (timbre, 0.0f);
    // The label changes as soon as host.set returns, with no message loop running, so the stepper
    // must update synchronously on parameter changes.
    EXPECT_EQ (stepper.text, "0 ST");
}

// Plus at 24 leaves the value at 24 instead of passing the top, and minus at -24 stays at -24. A
// step back inside the range still moves by one whole step.
TEST_F (ControlsTest, StepperStopsAtTheEndsOfTheRange)
{
    SemitoneStepper stepper (host.params, transpose);

    host.set (transpose, 24.0f);
    click (stepper.plusButton);
    EXPECT_FLOAT_EQ (host.get (transpose), 24.0f);
    click (stepper.minusButton);
    EXPECT_FLOAT_EQ (host.get (transpose), 23.0f);
    EXPECT_EQ (stepper.text, "+23 ST");

    host.set (transpose, -24.0f);
    click (stepper.minusButton);
    EXPECT_FLOAT_EQ (host.get (transpose), -24.0f);
    EXPECT_EQ (stepper.text, "-24 ST");
}

TEST_F (ControlsTest, StepperClickIsOneCompleteGesture)
{
    // Records value changes as 'v' and gesture starts and ends as '[' and ']', in the order the
    // parameter reports them.
    struct Gestures : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { events.push_back ('v'); }
        void parameterGestureChanged (int, bool starting) override { events.push_back (starting ? '[' : ']'); }
        std::vector<char> events;
    } gestures;

    SemitoneStepper stepper (host.params, transpose);
    auto* p = host.params.getParameter (transpose);
    // The listener is attached after the stepper is built, so only events from the click itself
    // are recorded.
    p->addListener (&gestures);
    click (stepper.plusButton);
    p->removeListener (&gestures);
    // Exactly begin, one value change, end: a single click must not leave a gesture open or send
    // extra value changes.
    EXPECT_EQ (gestures.events, (std::vector<char> { '[', 'v', ']' }));
}

TEST_F (ControlsTest, StepperLayoutGivesEachButtonUpTo22Pixels)
{
    struct Case
    {
        int width;
        juce::Rectangle<int> minus, text, plus;
    };
    // The minus button takes up to 22 pixels first, then the plus button, and the text gets what
    // is left. At 100 wide the text gets 100 - 44 = 56. At 30 wide the plus button gets the
    // remaining 8. At 10 wide minus takes all 10, and the text and plus are empty at x 10. The
    // height passes through unchanged.
    const Case cases[] = {
        { 100, { 0, 0, 22, 18 }, { 22, 0, 56, 18 }, { 78, 0, 22, 18 } },
        { 44, { 0, 0, 22, 18 }, { 22, 0, 0, 18 }, { 22, 0, 22, 18 } },
        { 30, { 0, 0, 22, 18 }, { 22, 0, 0, 18 }, { 22, 0, 8, 18 } },
        { 10, { 0, 0, 10, 18 }, { 10, 0, 0, 18 }, { 10, 0, 0, 18 } },
    };
    SemitoneStepper stepper (host.params, transpose);
    for (const auto& c : cases)
    {
        stepper.setBounds (0, 0, c.width, 18);
        EXPECT_EQ (stepper.minusButton.getBounds(), c.minus) << c.width;
        EXPECT_EQ (stepper.textArea, c.text) << c.width;
        EXPECT_EQ (stepper.plusButton.getBounds(), c.plus) << c.width;
    }
}

TEST_F (ControlsTest, StepperForAnUnknownParameterIsInert)
{
    // With an id that names no parameter, param and attachment stay null, and clicks leave the
    // label and value at their starting zero.
    SemitoneStepper stepper (host.params, "osc99.transpose");
    EXPECT_EQ (stepper.param, nullptr);
    EXPECT_EQ (stepper.attachment, nullptr);
    click (stepper.plusButton);
    click (stepper.minusButton);
    EXPECT_EQ (stepper.text, "0 ST");
    EXPECT_EQ (stepper.value, 0.0f);
}

//==============================================================================
TEST_F (ControlsTest, ModeBoxIsBoundByChoiceIndex)
{
    const juce::String wave = "osc1.modwave"; // Sine, Triangle, Saw, Square
    // The choice list comes from the parameter itself, so the box is built with exactly its names
    // in order.
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (host.params.getParameter (wave));
    ASSERT_NE (choice, nullptr);

    ModeBox mode (host.params, wave, choice->choices);
    ASSERT_EQ (mode.box.getNumItems(), 4);
    for (int i = 0; i < 4; ++i)
    {
        // Item ids are the choice index plus one, because a ComboBox reserves id 0 for no
        // selection.
        EXPECT_EQ (mode.box.getItemId (i), i + 1);
        EXPECT_EQ (mode.box.getItemText (i), choice->choices[i]);
    }
    EXPECT_EQ (mode.box.getSelectedId(), 1);

    for (int id = 1; id <= 4; ++id)
    {
        // sendNotificationSync makes the attachment write the parameter before the next line
        // checks it.
        mode.box.setSelectedId (id, juce::sendNotificationSync);
        EXPECT_EQ (choice->getIndex(), id - 1);
        // The plain value of a choice parameter is its index, so id 3 reads back as 2.0.
        EXPECT_FLOAT_EQ (host.get (wave), (float) (id - 1));
    }

    host.set (wave, 1.0f);
    // Going the other way, a parameter value of 1 selects item id 2.
    EXPECT_EQ (mode.box.getSelectedId(), 2);

    mode.setBounds (0, 0, 70, 16);
    EXPECT_EQ (mode.box.getBounds(), juce::Rectangle<int> (0, 0, 70, 16));
}

TEST_F (ControlsTest, ModeBoxForAnUnknownParameterIsUnbound)
{
    // With no parameter behind the id, the box is still filled from the names given, and selecting
    // an item has nothing to write.
    ModeBox mode (host.params, "osc99.modwave", { "A", "B" });
    EXPECT_EQ (mode.attachment, nullptr);
    EXPECT_EQ (mode.box.getNumItems(), 2);
    mode.box.setSelectedId (2, juce::sendNotificationSync);
}

//==============================================================================
TEST_F (ControlsTest, HoldButtonReportsDownWhileHeld)
{
    HoldButton button ("PULSE");
    button.setBounds (0, 0, 40, 16);
    button.setVisible (true);
    EXPECT_EQ (button.getButtonText(), "PULSE");

    std::vector<bool> reports;
    // onHold receives true when a press starts and false when the hold ends.
    button.onHold = [&] (bool down) { reports.push_back (down); };
    HandlerMouse mouse (button);

    mouse.down ({ 10.0f, 8.0f });
    EXPECT_EQ (reports, (std::vector<bool> { true }));

    // No pointer is over a button that has no window, so a drag counts as a
    // drag off it.
    mouse.dragBy (100.0f, 0.0f);
    EXPECT_EQ (reports, (std::vector<bool> { true, false }));
    // The release after a drag-off must not report the button as down again.
    mouse.up();
    EXPECT_FALSE (reports.back());

    // Hovering without a press is never a hold.
    reports.clear();
    // Entering without a press reports false once, not true.
    mouse.enter ({ 10.0f, 8.0f });
    EXPECT_EQ (reports, (std::vector<bool> { false }));

    // With onHold cleared, a press and release must run without calling an empty function.
    button.onHold = nullptr;
    mouse.down ({ 10.0f, 8.0f });
    mouse.up();
}

TEST_F (ControlsTest, HoldButtonDestroyedWhileHeldLetsGo)
{
    std::vector<bool> reports;
    {
        HoldButton button ("PULSE");
        button.setBounds (0, 0, 40, 16);
        button.setVisible (true);
        button.onHold = [&] (bool down) { reports.push_back (down); };
        // The temporary HandlerMouse only presses, so the button is still held when the block ends
        // and destroys it.
        HandlerMouse (button).down ({ 10.0f, 8.0f });
    }
    // Destruction while held reports the release, so a listener never stays stuck at down.
    EXPECT_EQ (reports, (std::vector<bool> { true, false }));

    // A button that is not held reports nothing more when it goes.
    reports.clear();
    {
        HoldButton button ("PULSE");
        // This button is never pressed, so its destruction has nothing to release.
        button.setVisible (true);
        button.onHold = [&] (bool down) { reports.push_back (down); };
    }
    EXPECT_TRUE (reports.empty());
}

//==============================================================================
TEST_F (ControlsTest, ToggleSwitchFlipsItsParameterAndFollowsIt)
{
    const juce::String run = "penA.run"; // off by default
    ToggleSwitch toggle (host.params, run, "RUN");
    toggle.setBounds (0, 0, 40, 16);
    toggle.setVisible (true);
    EXPECT_EQ (toggle.getButtonText(), "RUN");
    EXPECT_FALSE (toggle.getToggleState());

    click (toggle);
    // A click sets the parameter to 1 and a second click sets it back to 0. The toggle state
    // follows each write.
    EXPECT_EQ (host.get (run), 1.0f);
    EXPECT_TRUE (toggle.getToggleState());
    click (toggle);
    EXPECT_EQ (host.get (run), 0.0f);

    host.set (run, 1.0f);
    // A value written from outside the switch updates its toggle state at once.
    EXPECT_TRUE (toggle.getToggleState());

    // Unbound: it latches and writes nothing.
    ToggleSwitch stray (host.params, "pen99.run", "RUN");
    stray.setBounds (0, 0, 40, 16);
    stray.setVisible (true);
    EXPECT_EQ (stray.attachment, nullptr);
    click (stray);
    // With no attachment, the switch still flips its own toggle state on a click.
    EXPECT_TRUE (stray.getToggleState());
}

} // namespace
