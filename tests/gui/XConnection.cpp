// Works on the framework's own Xlib connection to force round trips, check its socket and drain
// what Xlib has queued, and opens short-lived second connections that move, minimise or restore
// the framework's window the way another client would. Each helper looks up the display through
// the window system's existing instance and does nothing when there is none. settle repeats
// painting, a round trip and dispatch until a round trip reads nothing.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/XConnection.h"
#include "editor/WaitingXEvents.h"

#include <poll.h>

// Not in the framework's headers: the Linux message loop's single step.
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace velunk::rig::xconnection
{

namespace
{
::Display* frameworkDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}
} // namespace

void* frameworkConnection()
{
    return frameworkDisplay();
}

void roundTrip()
{
    if (auto* display = frameworkDisplay())
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        // Passing False keeps the events read during the sync in Xlib's queue instead of
        // discarding them, so they wait there undispatched.
        juce::X11Symbols::getInstance()->xSync (display, False);
    }
}

bool socketReadable()
{
    auto* display = frameworkDisplay();
    if (display == nullptr)
        return false;

    pollfd descriptor { juce::X11Symbols::getInstance()->xConnectionNumber (display), POLLIN, 0 };
    // The zero timeout means poll only checks and never blocks.
    return ::poll (&descriptor, 1, 0) > 0 && (descriptor.revents & POLLIN) != 0;
}

bool settle (juce::ComponentPeer& peer, int maxRounds)
{
    for (int round = 0; round < maxRounds; ++round)
    {
        peer.performAnyPendingRepaintsNow();
        roundTrip();
        // The connection is settled only when, after a round trip, both Xlib's queue and the
        // socket are empty. Otherwise the queued events are handed over and posted messages are
        // drained before the next round.
        if (velunk::WaitingXEvents::waitingCount() == 0 && ! socketReadable())
            return true;
        velunk::WaitingXEvents::dispatchWaiting();
        // Passing true makes each step return false instead of blocking once nothing is pending,
        // which ends the drain.
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
    }
    return false;
}

void moveWindowFromAnotherClient (juce::ComponentPeer& peer, int x, int y)
{
    auto* other = XOpenDisplay (nullptr);
    if (other == nullptr)
        return;

    const auto window = (::Window) (juce::pointer_sized_uint) peer.getNativeHandle();
    XMoveWindow (other, window, x, y);
    // This waits until the server has applied the move before closing, so the framework's next
    // round trip reads its ConfigureNotify.
    XSync (other, False);
    XCloseDisplay (other);
}

namespace
{
void setWindowManagerState (juce::ComponentPeer& peer, long wmState, bool mapped)
{
    auto* other = XOpenDisplay (nullptr);
    if (other == nullptr)
        return;

    const auto window = (::Window) (juce::pointer_sized_uint) peer.getNativeHandle();
    const auto atom = XInternAtom (other, "WM_STATE", False);
    const long data[2] = { wmState, 0 };
    // Xlib takes format-32 property data as longs, hence the long array; the second element is
    // WM_STATE's icon window, 0 for none.
    XChangeProperty (other, window, atom, atom, 32, PropModeReplace, (const unsigned char*) data, 2);
    if (mapped)
        XMapWindow (other, window);
    else
        XUnmapWindow (other, window);
    XSync (other, False);
    XCloseDisplay (other);
}
} // namespace

void minimiseFromAnotherClient (juce::ComponentPeer& peer)
{
    setWindowManagerState (peer, IconicState, false);
}

void restoreFromAnotherClient (juce::ComponentPeer& peer)
{
    setWindowManagerState (peer, NormalState, true);
}

} // namespace velunk::rig::xconnection
