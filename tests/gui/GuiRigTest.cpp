// The GUI test rig itself, proved on plain framework components: what it
// paints and probes, how it runs the message loop, and that its synthetic
// mouse reaches components as the window system's own events do.

#include "gui/GuiRig.h"

#include <gtest/gtest.h>

using velunk::rig::GuiTest;
namespace rig = velunk::rig;

namespace
{
// Both colours are opaque, and every channel of one is far from the other's, well beyond the
// default tolerance.
const juce::Colour ground (0xff203040);
const juce::Colour block (0xffe04010);

// A ground with one block at a known place.
struct BlockPainter : juce::Component
{
    // Covers x 30..69 and y 20..29, 400 pixels in all.
    juce::Rectangle<int> area { 30, 20, 40, 10 };

    void paint (juce::Graphics& g) override
    {
        // Every pixel outside the block is ground, so boundsOfInk over ground finds exactly the
        // block.
        g.fillAll (ground);
        g.setColour (block);
        g.fillRect (area);
    }
};

// Records what reaches it, in its own coordinates.
struct MouseRecorder : juce::Component
{
    struct Seen
    {
        juce::String what;
        juce::Point<int> at;
        juce::ModifierKeys mods;
        int clicks = 0;
    };
    std::vector<Seen> seen;

    void note (const char* what, const juce::MouseEvent& e)
    {
        // The position is in the recorder's own coordinates, even for a drag that strays over the
        // other pad, so it can be negative.
        seen.push_back ({ what, e.getPosition(), e.mods, e.getNumberOfClicks() });
    }
    void mouseDown (const juce::MouseEvent& e) override { note ("down", e); }
    void mouseDrag (const juce::MouseEvent& e) override { note ("drag", e); }
    void mouseUp (const juce::MouseEvent& e) override { note ("up", e); }

    juce::StringArray kinds() const
    {
        juce::StringArray s;
        for (auto& e : seen)
            s.add (e.what);
        return s;
    }
};

// Two recorders side by side, so the framework's hit test has a choice.
struct TwoPads : juce::Component
{
    MouseRecorder left, right;

    TwoPads()
    {
        addAndMakeVisible (left);
        addAndMakeVisible (right);
        setSize (200, 100);
        // Left holds x 0..99 and right x 100..199: a press at x 150 hits right at local x 50.
        left.setBounds (0, 0, 100, 100);
        right.setBounds (100, 0, 100, 100);
    }
};
} // namespace

//==============================================================================
TEST_F (GuiTest, PaintedBlockIsFoundAtItsPixels)
{
    BlockPainter painter;
    painter.setSize (100, 50);

    const auto image = rig::paintToImage (painter);
    ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 100, 50));

    EXPECT_TRUE (rig::pixelNear (image, { 30, 20 }, block));
    // (69, 29) is the block's last pixel; (70, 29) and (29, 20) lie just past its right and left
    // edges.
    EXPECT_TRUE (rig::pixelNear (image, { 69, 29 }, block));
    EXPECT_TRUE (rig::pixelNear (image, { 70, 29 }, ground));
    EXPECT_TRUE (rig::pixelNear (image, { 29, 20 }, ground));
    EXPECT_EQ (rig::boundsOfColour (image, block), painter.area);
    EXPECT_EQ (rig::boundsOfInk (image, ground), painter.area);
    EXPECT_EQ (rig::countPixels (image, [] (juce::Colour c) { return rig::coloursNear (c, block); }), 40 * 10);
    // Area {0, 0, 50, 50} holds only columns 30..49 of the block: 20 x 10 = 200.
    EXPECT_EQ (rig::countPixels (image, [] (juce::Colour c) { return rig::coloursNear (c, block); }, { 0, 0, 50, 50 }),
               20 * 10);
    // No lime anywhere, so boundsWhere finds nothing and returns an empty rectangle.
    EXPECT_TRUE (rig::boundsOfColour (image, juce::Colours::lime).isEmpty());

    // At twice the scale every edge doubles.
    const auto doubled = rig::paintToImage (painter, 2.0f);
    EXPECT_EQ (doubled.getBounds(), juce::Rectangle<int> (0, 0, 200, 100));
    // area * 2 is (60, 40, 80, 20).
    EXPECT_EQ (rig::boundsOfColour (doubled, block), painter.area * 2);

    // Writes a file only when VELUNK_GUI_DUMP_DIR is set.
    rig::saveForInspection (image, "rig-block");
}

TEST_F (GuiTest, PixelProbeSaysWhatItFound)
{
    BlockPainter painter;
    painter.setSize (100, 50);
    const auto image = rig::paintToImage (painter);

    // (40, 25) is inside the block, so expecting ground fails, and the message must name the
    // block's colour as found.
    const auto wrong = rig::pixelNear (image, { 40, 25 }, ground);
    EXPECT_FALSE (wrong);
    EXPECT_NE (std::string (wrong.message()).find ("FFE04010"), std::string::npos) << wrong.message();

    // x 100 is one past the last column, so the probe fails on bounds, not colour.
    EXPECT_FALSE (rig::pixelNear (image, { 100, 0 }, ground));
    const juce::Colour offByThree (block.getRed() - 3, block.getGreen(), block.getBlue());
    // Red 0xE0 against 0xDD: within 3, beyond 2.
    EXPECT_TRUE (rig::pixelNear (image, { 40, 25 }, offByThree, 3));
    EXPECT_FALSE (rig::pixelNear (image, { 40, 25 }, offByThree, 2));
}

TEST_F (GuiTest, TextIsFoundRoughlyWhereItWasDrawn)
{
    juce::Label label ({}, "VELUNK");
    label.setColour (juce::Label::backgroundColourId, ground);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (juce::Font (20.0f, juce::Font::bold));
    label.setSize (200, 40);

    // The text is centred in a 200 x 40 label, so its ink centres near (100, 20). Its width over
    // 40 and height under 30 set it apart from the whole label.
    const auto ink = rig::boundsOfInk (rig::paintToImage (label), ground);
    ASSERT_FALSE (ink.isEmpty());
    EXPECT_NEAR (ink.getCentreX(), 100, 4);
    EXPECT_NEAR (ink.getCentreY(), 20, 4);
    EXPECT_GT (ink.getWidth(), 40);
    EXPECT_LT (ink.getHeight(), 30);
}

//==============================================================================
TEST_F (GuiTest, DispatchRunsWhatIsQueuedAndStopsWhenIdle)
{
    // The first call clears whatever setup left, so the second finds nothing and returns 0.
    dispatch();
    EXPECT_EQ (dispatch(), 0);

    int ran = 0;
    juce::MessageManager::callAsync ([&] { ++ran; });
    juce::MessageManager::callAsync ([&] { ++ran; });
    EXPECT_EQ (ran, 0);
    // One dispatch runs both calls, since each dispatch handles everything ready at that moment.
    EXPECT_GE (dispatch (1), 1);
    EXPECT_EQ (ran, 2);
    EXPECT_EQ (dispatch(), 0);
}

TEST_F (GuiTest, DispatchUntilWaitsForTimersWithinItsHangLimit)
{
    bool fired = false;
    juce::Timer::callAfterDelay (5, [&] { fired = true; });
    // The 5 ms timer fires while dispatchUntil keeps dispatching within the default hang limit.
    EXPECT_TRUE (dispatchUntil ([&] { return fired; }));

    // A condition that never holds, with a 1 s hang limit, returns false once the limit passes.
    EXPECT_FALSE (dispatchUntil ([] { return false; }, 1));
}

//==============================================================================
TEST_F (GuiTest, FirstWindowOnABareServerLives)
{
    BlockPainter painter;
    painter.setSize (100, 50);
    showOnDesktop (painter);

    ASSERT_NE (painter.getPeer(), nullptr);
    EXPECT_TRUE (painter.isOnDesktop());
    EXPECT_TRUE (painter.isShowing());
    // OnDesktop places every component at the screen's top-left corner.
    EXPECT_EQ (painter.getScreenPosition(), juce::Point<int> (0, 0));

    // The window survives its own events too.
    dispatch();
    EXPECT_NE (painter.getPeer(), nullptr);
}

TEST_F (GuiTest, DesktopGuardTakesTheWindowAwayAgain)
{
    BlockPainter painter;
    painter.setSize (100, 50);
    {
        rig::OnDesktop guard (painter);
        EXPECT_NE (guard.peer(), nullptr);
    }
    // Leaving the guard's scope took the window off the desktop.
    EXPECT_FALSE (painter.isOnDesktop());

    // A component deleted while shown leaves the guard with nothing to do.
    auto doomed = std::make_unique<BlockPainter>();
    doomed->setSize (10, 10);
    rig::OnDesktop guard (*doomed);
    doomed.reset();
    // Deleting the component nulled the guard's SafePointer.
    EXPECT_EQ (guard.peer(), nullptr);
}

//==============================================================================
TEST_F (GuiTest, LeftClickOnTextButtonClicksItOnce)
{
    juce::Component window;
    juce::TextButton button ("RANDOM");
    window.setSize (300, 200);
    window.addAndMakeVisible (button);
    button.setBounds (100, 80, 80, 30);

    int clicks = 0;
    button.onClick = [&] { ++clicks; };

    showOnDesktop (window);
    auto mouse = mouseOn (button);
    // (40, 15) is the middle of the 80 x 30 button.
    mouse.click ({ 40, 15 });
    EXPECT_EQ (clicks, 1);

    // Released off the button, a press is no click.
    mouse.press ({ 40, 15 });
    mouse.drag ({ 200, 15 });
    // x 200 lies beyond the button's 80-pixel width, so the release is off the button and does not
    // click.
    mouse.release ({ 200, 15 });
    EXPECT_EQ (clicks, 1);

    // Positions in the window's coordinates reach the button by hit test.
    auto onWindow = mouseOn (window);
    // (10, 10) lies outside the button, which starts at (100, 80).
    onWindow.click ({ 10, 10 });
    EXPECT_EQ (clicks, 1);
    onWindow.click ({ 140, 95 });
    EXPECT_EQ (clicks, 2);
}

TEST_F (GuiTest, PressGoesToTheComponentUnderItAndKeepsItForTheDrag)
{
    TwoPads pads;
    showOnDesktop (pads);

    auto mouse = mouseOn (pads);
    // x 150 hits the right pad at local (50, 40); (20, 50) later maps to (-80, 50) in that pad.
    mouse.press ({ 150, 40 });
    mouse.drag ({ 120, 45 });
    mouse.drag ({ 20, 50 }); // over the other pad: the drag stays with the pressed one
    mouse.release ({ 20, 50 });

    EXPECT_TRUE (pads.left.seen.empty());
    ASSERT_EQ (pads.right.kinds(), juce::StringArray ({ "down", "drag", "drag", "up" }));
    EXPECT_EQ (pads.right.seen[0].at, juce::Point<int> (50, 40));
    EXPECT_EQ (pads.right.seen[2].at, juce::Point<int> (-80, 50));
    EXPECT_TRUE (pads.right.seen[1].mods.isLeftButtonDown());
    // The release emptied held.
    EXPECT_FALSE (mouse.isDown());
}

TEST_F (GuiTest, ButtonsAndKeysArriveAsTheFrameworkReportsThem)
{
    using Mods = juce::ModifierKeys;
    struct Case
    {
        const char* name;
        std::function<void (rig::SyntheticMouse&)> gesture;
        // The flags every event of the gesture must show.
        bool left, right, ctrl, shift, popupMenu;
    };
    const Case cases[] = {
        { "left",
          [] (auto& m) {
              m.click ({ 10, 10 });
          },
          true, false, false, false, false },
        { "right",
          [] (auto& m) {
              m.rightClick ({ 10, 10 });
          },
          false, true, false, false, true },
        // On Linux the framework's pop-up test sees the right button only,
        // which is why the editor has one helper for "right button or control".
        { "ctrl+left",
          [] (auto& m) {
              m.ctrlClick ({ 10, 10 });
          },
          true, false, true, false, false },
        { "shift+left drag",
          [] (auto& m) {
              m.dragFromTo ({ 10, 10 }, { 30, 10 }, Mods (Mods::leftButtonModifier | Mods::shiftModifier));
          },
          true, false, false, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh pad for each case; its guard stays with the fixture until TearDown and by then
        // finds the pad gone.
        MouseRecorder pad;
        pad.setSize (100, 100);
        showOnDesktop (pad);
        {
            // Scoped so the mouse's destructor runs, and clears the global keys, before the
            // checks.
            auto mouse = mouseOn (pad);
            c.gesture (mouse);
        }

        // At least a down and an up.
        ASSERT_GE (pad.seen.size(), 2u);
        for (auto& e : pad.seen)
        {
            SCOPED_TRACE (e.what);
            EXPECT_EQ (e.mods.isLeftButtonDown(), c.left);
            EXPECT_EQ (e.mods.isRightButtonDown(), c.right);
            EXPECT_EQ (e.mods.isCtrlDown(), c.ctrl);
            EXPECT_EQ (e.mods.isShiftDown(), c.shift);
            EXPECT_EQ (e.mods.isPopupMenu(), c.popupMenu);
        }
        EXPECT_EQ (juce::ModifierKeys::currentModifiers, juce::ModifierKeys());
    }
}

TEST_F (GuiTest, DoubleClickOnlyWhenAsked)
{
    MouseRecorder pad;
    pad.setSize (100, 100);
    showOnDesktop (pad);
    auto mouse = mouseOn (pad);

    // The two plain clicks and doubleClick's first press are 10 s apart. Only doubleClick's second
    // press, 20 ms on, counts as click two, giving downs 1, 1, 1, 2.
    mouse.click ({ 10, 10 });
    mouse.click ({ 10, 10 });
    mouse.doubleClick ({ 10, 10 });

    std::vector<int> clicks;
    for (auto& e : pad.seen)
        if (e.what == "down")
            clicks.push_back (e.clicks);
    EXPECT_EQ (clicks, (std::vector<int> { 1, 1, 1, 2 }));
}
