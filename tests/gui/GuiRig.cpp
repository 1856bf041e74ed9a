/*
 * These are the helpers declared in GuiRig.h. An X error handler counts errors instead of ending
 * the process, and a connection kept open holds the window-manager atoms. The message loop runs by
 * counted dispatches, pixel probes read painted images, a guard keeps a component on the desktop,
 * and a mouse feeds events straight into a component's peer. The probes share one walk that first
 * clips the area to the image. Every SyntheticMouse shares one file-wide clock, so the spacing
 * between presses alone decides double clicks. Releases and the mouse's destructor reset the
 * global modifier keys so a later gesture or test starts with none.
 */
#include "gui/GuiRig.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <thread>

namespace velunk::rig
{

//==============================================================================
namespace
{
// Atomic, so the count can be bumped and read from different threads.
std::atomic<int> xErrors { 0 };

// It counts and returns without exiting, so Xlib goes on past the failed request instead of ending
// the process as its default handler does.
int swallowXError (Display*, XErrorEvent*)
{
    ++xErrors;
    return 0;
}
} // namespace

// The framework loads the same libX11.so.6 at run time that this binary
// links, so the handler set here is the one its calls report to.
void installTolerantXErrorHandler()
{
    // XSetErrorHandler sets one handler for every display connection in the process, the
    // framework's included.
    XSetErrorHandler (swallowXError);
}

int ignoredXErrors()
{
    return xErrors.load();
}

void provideWindowManagerAtoms()
{
    // Kept open: a server whose last client leaves starts afresh, its atoms
    // forgotten.
    static Display* const keeper = XOpenDisplay (nullptr);
    // With no server there is nothing to provide; hasDisplay lets each test fail on that with a
    // hint.
    if (keeper == nullptr)
        return;
    // Passing False for only_if_exists creates each atom the server lacks, so the framework's
    // later lookups, which do not create, find them.
    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_STATE" })
        XInternAtom (keeper, name, False);
    // Waits until the server has handled every intern, so the atoms exist before this returns.
    XSync (keeper, False);
}

bool hasDisplay()
{
    // Only whether a connection can be made matters, so it is closed at once.
    if (auto* display = XOpenDisplay (nullptr))
    {
        XCloseDisplay (display);
        return true;
    }
    return false;
}

//==============================================================================
int dispatch (int maxDispatches)
{
    int made = 0;
    // Passing true makes the call return false when nothing was pending, which ends the loop
    // early. A message that posts another keeps the queue full, and the cap stops the loop after
    // maxDispatches.
    while (made < maxDispatches && juce::dispatchNextMessageOnSystemQueue (true))
        ++made;
    return made;
}

//==============================================================================
juce::Image paintToImage (juce::Component& component, float scale)
{
    // Clipped to the component's bounds and scaled: a 100 x 50 component at scale 2 gives a 200 x
    // 100 image.
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

juce::Colour pixelAt (const juce::Image& image, juce::Point<int> p)
{
    return image.getPixelAt (p.x, p.y);
}

bool coloursNear (juce::Colour a, juce::Colour b, int tolerance)
{
    // Compared as ints so the difference can be negative: red 0xE0 against 0xDD differs by 3,
    // which is within a tolerance of 3 but not 2.
    auto near = [tolerance] (juce::uint8 x, juce::uint8 y) { return std::abs ((int) x - (int) y) <= tolerance; };
    return near (a.getRed(), b.getRed()) && near (a.getGreen(), b.getGreen()) && near (a.getBlue(), b.getBlue())
        && near (a.getAlpha(), b.getAlpha());
}

::testing::AssertionResult pixelNear (const juce::Image& image, juce::Point<int> p, juce::Colour expected,
                                      int tolerance)
{
    // Checked first, so an off-image point fails with the image's size rather than a colour read
    // from outside it.
    if (! image.getBounds().contains (p))
        return ::testing::AssertionFailure() << "pixel (" << p.x << ", " << p.y << ") lies outside the "
                                             << image.getWidth() << " x " << image.getHeight() << " image";

    const auto found = pixelAt (image, p);
    if (coloursNear (found, expected, tolerance))
        return ::testing::AssertionSuccess();

    // toDisplayString (true) puts alpha first, so the test's block colour prints as FFE04010.
    return ::testing::AssertionFailure() << "pixel (" << p.x << ", " << p.y << ") is #" << found.toDisplayString (true)
                                         << ", expected #" << expected.toDisplayString (true) << " within "
                                         << tolerance;
}

namespace
{
juce::Rectangle<int> clipToImage (const juce::Image& image, juce::Rectangle<int> area)
{
    // An empty area means the whole image; otherwise the area is cut to it, so {80, 0, 50, 50} on
    // a 100 x 50 image becomes {80, 0, 20, 50}.
    return area.isEmpty() ? image.getBounds() : area.getIntersection (image.getBounds());
}

template <typename Fn>
void forEachPixel (const juce::Image& image, juce::Rectangle<int> area, Fn&& fn)
{
    const auto region = clipToImage (image, area);
    // One read-only view serves the whole walk: rows top to bottom, left to right within a row.
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            fn (x, y, pixels.getPixelColour (x, y));
}
} // namespace

int countPixels (const juce::Image& image, const PixelTest& test, juce::Rectangle<int> area)
{
    int count = 0;
    forEachPixel (image, area, [&] (int, int, juce::Colour c) { count += test (c) ? 1 : 0; });
    return count;
}

juce::Rectangle<int> boundsWhere (const juce::Image& image, const PixelTest& test, juce::Rectangle<int> area)
{
    // Starts inverted so the first passing pixel sets all four edges; right still at -1 afterwards
    // means no pixel passed.
    int left = std::numeric_limits<int>::max(), top = left, right = -1, bottom = -1;

    forEachPixel (image, area,
                  [&] (int x, int y, juce::Colour c)
                  {
                      if (! test (c))
                          return;
                      left = std::min (left, x);
                      top = std::min (top, y);
                      right = std::max (right, x);
                      bottom = std::max (bottom, y);
                  });

    if (right < 0)
        return {};
    // right and bottom are the last passing pixels, inclusive, so one is added: a block at x
    // 30..69, y 20..29 gives (30, 20, 40, 10).
    return juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}

juce::Rectangle<int> boundsOfColour (const juce::Image& image, juce::Colour colour, int tolerance,
                                     juce::Rectangle<int> area)
{
    return boundsWhere (
        image, [&] (juce::Colour c) { return coloursNear (c, colour, tolerance); }, area);
}

juce::Rectangle<int> boundsOfInk (const juce::Image& image, juce::Colour background, int tolerance,
                                  juce::Rectangle<int> area)
{
    // The inverse test counts a pixel when any channel differs from the background by more than
    // the tolerance. Faint antialiased edges within the tolerance stay out of the bounds.
    return boundsWhere (
        image, [&] (juce::Colour c) { return ! coloursNear (c, background, tolerance); }, area);
}

void saveForInspection (const juce::Image& image, const juce::String& name)
{
    const auto dir = juce::SystemStats::getEnvironmentVariable ("VELUNK_GUI_DUMP_DIR", {});
    // An unset or relative path writes nothing, so the working directory never decides where
    // images land.
    if (dir.isEmpty() || ! juce::File::isAbsolutePath (dir))
        return;

    const auto folder = juce::File (dir);
    // Missing parents are made too; if that fails, the stream fails to open and nothing is
    // written.
    folder.createDirectory();
    const auto file = folder.getChildFile (juce::File::createLegalFileName (name) + ".png");
    // FileOutputStream appends to an existing file, so an older image is removed first.
    file.deleteFile();

    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}

//==============================================================================
OnDesktop::OnDesktop (juce::Component& c, int styleFlags) : component (&c)
{
    c.setTopLeftPosition (0, 0);
    c.addToDesktop (styleFlags);
    c.setVisible (true);

    // The one X pointer goes to the screen's far corner, outside the window.
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
    {
        // The last pixel inside the screen, since getBottomRight is exclusive: a 1920 x 1200
        // display gives (1919, 1199).
        const auto corner = display->totalArea.getBottomRight() - juce::Point<int> (1, 1);
        if (! c.getScreenBounds().contains (corner))
            juce::Desktop::setMousePosition (corner);
    }

    // Runs what showing the window queued, so the component is shown when the constructor returns.
    dispatch();
}

OnDesktop::~OnDesktop()
{
    // The SafePointer is null once the component was deleted while shown; its window went with it.
    if (component != nullptr)
        component->removeFromDesktop();
    // Drains what removing the window queued so none of it reaches the next test.
    dispatch();
}

juce::ComponentPeer* OnDesktop::peer() const
{
    return component != nullptr ? component->getPeer() : nullptr;
}

//==============================================================================
namespace
{
// The events' own clock, in milliseconds: presses of separate clicks lie far
// beyond the double-click time apart, events within a gesture close together.
juce::int64 syntheticNow = 1'000'000'000;

// Ten seconds apart keeps presses separate clicks; twenty milliseconds keeps events of one
// gesture, and doubleClick's two clicks, together.
constexpr juce::int64 betweenGestures = 10'000;
constexpr juce::int64 withinGesture = 20;
} // namespace

SyntheticMouse::SyntheticMouse (juce::Component& c) : target (&c)
{
    // It only reports: the mouse is still made, and send fails each event while no peer exists.
    if (c.getPeer() == nullptr)
        ADD_FAILURE() << "SyntheticMouse needs a component on the desktop (GuiTest::showOnDesktop)";
}

SyntheticMouse::~SyntheticMouse()
{
    // A gesture a test left open would leave the framework's mouse source
    // holding a button for the next test.
    if (isDown() && target != nullptr)
        release (lastPosition);
    // send sets the global keys on every event, so they are cleared even when no gesture was open.
    juce::ModifierKeys::currentModifiers = {};
}

juce::Point<float> SyntheticMouse::toPeer (juce::Point<float> p) const
{
    auto* peer = target->getPeer();
    // Maps from the target's coordinates to the peer component's, the space handleMouseEvent
    // takes: (40, 15) on a button at (100, 80) becomes (140, 95).
    return peer->getComponent().getLocalPoint (target.getComponent(), p);
}

void SyntheticMouse::send (juce::Point<float> p, Mods mods)
{
    if (target == nullptr || target->getPeer() == nullptr)
    {
        ADD_FAILURE() << "the mouse's component is gone or off the desktop";
        return;
    }

    // Kept so the destructor, and a press over an open gesture, can release where the mouse last
    // was.
    lastPosition = p;

    // The framework reads the keys from the global state and the buttons from
    // the event, as the window system's event handler would set them.
    juce::ModifierKeys::currentModifiers = mods;
    // The event's time is syntheticNow, so double clicks depend on the rig's spacing, not the real
    // clock.
    target->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, toPeer (p), mods,
                                         juce::MouseInputSource::defaultPressure,
                                         juce::MouseInputSource::defaultOrientation, syntheticNow);
}

void SyntheticMouse::move (juce::Point<float> p)
{
    // held is empty outside a gesture; inside one, a move is sent with the buttons and reaches the
    // component as a drag.
    syntheticNow += withinGesture;
    send (p, held);
}

void SyntheticMouse::press (juce::Point<float> p, Mods buttonsAndKeys)
{
    // An open gesture is first released at its last position, so no down arrives without an up
    // before it.
    if (isDown())
        release (lastPosition);

    // Only the press right after doubleClick's first click lands 20 ms on; any other press lands
    // 10 s on, so two plain clicks count as one click each.
    if (nextPressIsSecondClick)
        syntheticNow += withinGesture;
    else
        syntheticNow += betweenGestures;
    nextPressIsSecondClick = false;

    // The pointer arrives before the button goes down, as a real one does.
    send (p, buttonsAndKeys.withoutMouseButtons());
    held = buttonsAndKeys;
    syntheticNow += withinGesture;
    // The down comes 20 ms after the button-less arrival, within the same gesture.
    send (p, held);
}

void SyntheticMouse::drag (juce::Point<float> p)
{
    if (! isDown())
        ADD_FAILURE() << "drag without a press";
    syntheticNow += withinGesture;
    send (p, held);
}

void SyntheticMouse::release (juce::Point<float> p)
{
    syntheticNow += withinGesture;
    // The up event carries the keys but no buttons, as a real release does.
    held = held.withoutMouseButtons();
    send (p, held);
    held = {};
    // Cleared after the up so no key or button leaks into the next gesture or test.
    juce::ModifierKeys::currentModifiers = {};
}

void SyntheticMouse::click (juce::Point<float> p, Mods buttonsAndKeys)
{
    press (p, buttonsAndKeys);
    release (p);
}

void SyntheticMouse::rightClick (juce::Point<float> p)
{
    click (p, Mods::rightButtonModifier);
}

void SyntheticMouse::ctrlClick (juce::Point<float> p)
{
    click (p, Mods (Mods::leftButtonModifier | Mods::ctrlModifier));
}

void SyntheticMouse::doubleClick (juce::Point<float> p)
{
    click (p);
    // Set between the clicks so the second press lands 20 ms after the first release and counts as
    // click two.
    nextPressIsSecondClick = true;
    click (p);
}

void SyntheticMouse::dragFromTo (juce::Point<float> from, juce::Point<float> to, Mods buttonsAndKeys, int steps)
{
    press (from, buttonsAndKeys);
    for (int i = 1; i <= steps; ++i)
        drag (from + (to - from) * ((float) i / (float) steps));
    release (to);
}

juce::Point<float> SyntheticMouse::holdDraggedUp()
{
    jassert (target != nullptr);
    const auto centre = target->getLocalBounds().getCentre().toFloat();
    press (centre);
    drag (centre + juce::Point<float> (0.0f, -6.0f));
    const auto at = centre + juce::Point<float> (0.0f, -12.0f);
    drag (at);
    // Runs what the drags queued before the caller looks at the component.
    rig::dispatch();
    return at;
}

//==============================================================================
void GuiTest::SetUp()
{
    // Clears keys an earlier test left and drains the queue before the test builds anything.
    juce::ModifierKeys::currentModifiers = {};
    rig::dispatch();
}

void GuiTest::TearDown()
{
    // The guards go first so their windows are removed, then the drain handles what that queued.
    shown.clear();
    juce::ModifierKeys::currentModifiers = {};
    rig::dispatch();
}

void GuiTest::showOnDesktop (juce::Component& component, int styleFlags)
{
    // Checked per call so a test without a display fails with a hint before any window is
    // attempted.
    if (! hasDisplay())
    {
        ADD_FAILURE() << "no X display: set DISPLAY to a running X server (scripts/test.sh starts a virtual one)";
        return;
    }
    shown.push_back (std::make_unique<OnDesktop> (component, styleFlags));
}

} // namespace velunk::rig
