#pragma once

// In-process GUI test rig: real components, painted into images, driven by
// synthetic mouse events, in the binary velunk_gui_tests (sources under
// tests/gui/, run under an X server: scripts/test.sh starts a virtual one).
//
// How a later editor or panel test uses it:
//
//   #include "gui/GuiRig.h"
//   using velunk::rig::GuiTest;
//
//   TEST_F (GuiTest, KnobTurnsWhenDragged)
//   {
//       SomePanel panel (...);
//       panel.setSize (200, 300);
//
//       // Drawing: paint into an image and probe known pixels.
//       auto image = velunk::rig::paintToImage (panel);
//       EXPECT_TRUE (velunk::rig::pixelNear (image, { 10, 10 }, expectedColour));
//
//       // Interaction goes through the real window machinery, so the
//       // component needs a peer; the fixture removes it again in TearDown.
//       showOnDesktop (panel);
//       auto mouse = mouseOn (panel);                 // float positions, in panel's coordinates
//       mouse.press ({ 40, 60 });
//       mouse.drag ({ 40, 20 });
//       mouse.release ({ 40, 20 });
//       mouse.rightClick ({ 40, 60 });                // right button
//       mouse.ctrlClick ({ 40, 60 });                 // control + left
//       dispatch();                                   // run what the events queued
//   }
//
// Logic apart from drawing (layout arithmetic, hit tests, colour maths) is
// tested as plain functions in velunk_tests (tests/editor/, tests/panels/),
// not here. Whatever only the real app shows is tested by the shell-driven
// real-app tests in tests/app/.
//
// Rules the helpers keep: the message loop is run by counting dispatches,
// never for a time; the only clock read bounds a hang (dispatchUntil). Mouse
// events carry a synthetic clock, so two presses are a double click only when
// a test asks for one. Set VELUNK_GUI_DUMP_DIR to keep the images that tests
// pass to saveForInspection.

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>
#include "MessageWait.h"

#include <functional>
#include <memory>
#include <vector>

namespace velunk::rig
{

//==============================================================================
// X server.

// Makes X protocol errors non-fatal for this process. A bare virtual X server
// has no window manager, so the atoms the framework asks for when it creates
// the first window do not exist, and Xlib's default handler ends the process
// on the resulting BadAtom. The stand-alone app installs the framework's own
// tolerant handler; a test binary is no application, so the rig installs one.
// The test binary's main calls it once, before any window exists.
void installTolerantXErrorHandler();

// X errors the tolerant handler has swallowed so far.
int ignoredXErrors();

// Gives the X server the atoms a desktop's window manager brings (its
// protocols and WM_STATE), as long as the process lives. The framework looks
// these up once, without creating them, when it starts; on a bare virtual
// server it finds none and names atom None in requests that then fail (at
// every window made, at every look whether a window is minimised), where a
// host on a desktop sees no error. The test binary's main calls it before the
// framework starts; without a display it does nothing.
void provideWindowManagerAtoms();

// True when an X display is reachable (DISPLAY names a running server).
bool hasDisplay();

//==============================================================================
// Message loop.

// Runs the message loop for at most maxDispatches dispatches, stopping early
// when nothing is pending. Each dispatch handles every event ready at that
// moment (posted messages, window events). Returns the dispatches made.
int dispatch (int maxDispatches = 100);

// dispatchUntil and its hang limit: MessageWait.h.

//==============================================================================
// Painting and pixel probes.

// The component and its visible children painted into a fresh ARGB image the
// size of the component (times scale). Needs no window and no display.
juce::Image paintToImage (juce::Component& component, float scale = 1.0f);

// The pixel's colour, alpha included (not premultiplied).
juce::Colour pixelAt (const juce::Image& image, juce::Point<int> p);

// Every channel (alpha included) within tolerance.
bool coloursNear (juce::Colour a, juce::Colour b, int tolerance = 2);

// For EXPECT_TRUE: says where, what was expected and what was found.
::testing::AssertionResult pixelNear (const juce::Image& image, juce::Point<int> p, juce::Colour expected,
                                      int tolerance = 2);

using PixelTest = std::function<bool (juce::Colour)>;

// Pixels inside area (the whole image when empty) that pass the test.
int countPixels (const juce::Image& image, const PixelTest& test, juce::Rectangle<int> area = {});

// The smallest rectangle holding every pixel inside area that passes the test;
// empty when none does.
juce::Rectangle<int> boundsWhere (const juce::Image& image, const PixelTest& test, juce::Rectangle<int> area = {});

// Where a colour was painted (within tolerance).
juce::Rectangle<int> boundsOfColour (const juce::Image& image, juce::Colour colour, int tolerance = 2,
                                     juce::Rectangle<int> area = {});

// Where anything but the background was painted: for text and antialiased
// shapes, which differ by platform and font and are checked only roughly.
juce::Rectangle<int> boundsOfInk (const juce::Image& image, juce::Colour background, int tolerance = 24,
                                  juce::Rectangle<int> area = {});

// Writes the image as VELUNK_GUI_DUMP_DIR/name.png when that variable is set;
// does nothing otherwise. For looking at what a test painted.
void saveForInspection (const juce::Image& image, const juce::String& name);

//==============================================================================
// Desktop.

// Puts a top-level component on the desktop (a real window on the X server,
// at the top-left corner, visible) for as long as the object lives, so that it
// has a peer. The X pointer is moved out of the window's way, so the real
// pointer sends it no enter or move events of its own.
class OnDesktop
{
public:
    explicit OnDesktop (juce::Component& component, int styleFlags = 0);
    ~OnDesktop();

    juce::ComponentPeer* peer() const;

private:
    juce::Component::SafePointer<juce::Component> component;

    JUCE_DECLARE_NON_COPYABLE (OnDesktop)
};

//==============================================================================
// Synthetic mouse.

// Sends mouse events to a component's window through its peer, exactly where
// the window system's own events enter the framework: the framework finds the
// component under the position, sends enter, exit, down, drag and up, tracks
// double clicks and modal components. Positions are in the coordinates of the
// component given, which must be on the desktop (or inside a component that
// is). Keyboard modifiers (ctrl, shift, alt) ride on every event of a gesture.
class SyntheticMouse
{
public:
    explicit SyntheticMouse (juce::Component& target);
    ~SyntheticMouse();

    using Mods = juce::ModifierKeys;

    // Pointer moves with no button down.
    void move (juce::Point<float> p);

    // One press, any number of drags, one release. Buttons and keys: for
    // example Mods::rightButtonModifier, or Mods::leftButtonModifier |
    // Mods::ctrlModifier. Release reuses the press's buttons and keys.
    void press (juce::Point<float> p, Mods buttonsAndKeys = Mods::leftButtonModifier);
    void drag (juce::Point<float> p);
    void release (juce::Point<float> p);

    // Press and release at one place.
    void click (juce::Point<float> p, Mods buttonsAndKeys = Mods::leftButtonModifier);
    void rightClick (juce::Point<float> p);
    void ctrlClick (juce::Point<float> p);

    // Two clicks close enough in time to count as a double click.
    void doubleClick (juce::Point<float> p);

    // A whole drag: press at from, moves in steps, release at to.
    void dragFromTo (juce::Point<float> from, juce::Point<float> to, Mods buttonsAndKeys = Mods::leftButtonModifier,
                     int steps = 4);

    bool isDown() const { return held.isAnyMouseButtonDown(); }

    // Presses the middle of the mouse's component and drags up a little, in
    // two steps, holding it there: how a knob is made to show its value
    // bubble. Returns where the mouse is held, to release there.
    juce::Point<float> holdDraggedUp();

private:
    void send (juce::Point<float> p, Mods mods);
    juce::Point<float> toPeer (juce::Point<float> p) const;

    juce::Component::SafePointer<juce::Component> target;
    Mods held;
    juce::Point<float> lastPosition;
    bool nextPressIsSecondClick = false;

    JUCE_DECLARE_NON_COPYABLE (SyntheticMouse)
};

//==============================================================================
// The fixture of every in-process GUI test. It drains the message queue
// before and after the test, takes the components it put on the desktop off
// again, and clears stray keyboard modifiers, so tests run in one process do
// not see each other.
class GuiTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // See the free functions above.
    int dispatch (int maxDispatches = 100) { return rig::dispatch (maxDispatches); }
    bool dispatchUntil (const std::function<bool()>& done, int hangLimit = rig::defaultHangLimitSeconds)
    {
        return rig::dispatchUntil (done, hangLimit);
    }

    // Puts the component on the desktop until the test ends (or until it is
    // deleted, whichever comes first). Fails the test without a display.
    void showOnDesktop (juce::Component& component, int styleFlags = 0);

    SyntheticMouse mouseOn (juce::Component& target) { return SyntheticMouse (target); }

private:
    std::vector<std::unique_ptr<OnDesktop>> shown;
};

} // namespace velunk::rig
