// The X headers come with the framework's window system only on request, and
// must come before any other header brings the framework in.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/WindowSight.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace velunk
{

#if JUCE_LINUX || JUCE_BSD

// A connection of its own to the X server, on which the window and the windows
// around it (up to the screen) report their mapping, their visibility and the
// window manager's state. Another client may ask for these notices about any
// window; the framework's own connection and its event mask stay untouched,
// and nothing read here ever reaches the framework's queue.
struct WindowSight::Native
{
    ::Display* display = nullptr;
    int descriptor = -1;
    ::Window window = 0;
    std::vector<::Window> around; // the window's ancestors below the screen's root
    bool covered = false;
    Atom wmState = 0, netWmState = 0, netWmStateHidden = 0;
    std::function<void (State)> report;

    Native()
    {
        auto* x = juce::X11Symbols::getInstance();
        const char* name = std::getenv ("DISPLAY");
        display = x->xOpenDisplay (name != nullptr && *name != 0 ? name : ":0.0");
        if (display == nullptr)
            return;

        descriptor = x->xConnectionNumber (display);
        wmState = x->xInternAtom (display, "WM_STATE", False);
        netWmState = x->xInternAtom (display, "_NET_WM_STATE", False);
        netWmStateHidden = x->xInternAtom (display, "_NET_WM_STATE_HIDDEN", False);
        juce::LinuxEventLoop::registerFdCallback (descriptor, [this] (int) { readNotices(); });
    }

    ~Native()
    {
        if (display == nullptr)
            return;
        juce::LinuxEventLoop::unregisterFdCallback (descriptor);
        // Closing the connection ends every notice it asked for.
        juce::X11Symbols::getInstance()->xCloseDisplay (display);
    }

    // Follows another window (0 for none) and reports what it finds.
    void watch (::Window newWindow)
    {
        if (display == nullptr)
            return;

        // The framework creates its window on its own connection; make sure
        // the server has it before this one names it.
        if (newWindow != 0)
            if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating())
                if (auto* own = windowSystem->getDisplay())
                {
                    juce::XWindowSystemUtilities::ScopedXLock lock;
                    juce::X11Symbols::getInstance()->xSync (own, False);
                }

        stopWatching();
        window = newWindow;
        covered = false;
        watchAround();
        report (look());
    }

    void stopWatching()
    {
        auto* x = juce::X11Symbols::getInstance();
        if (window != 0)
            x->xSelectInput (display, window, NoEventMask);
        for (auto w : around)
            x->xSelectInput (display, w, NoEventMask);
        around.clear();
        window = 0;
        x->xFlush (display);
    }

    // The window itself tells its mapping, its visibility and its state;
    // the windows around it (a window manager's frame, a host's windows)
    // their mapping and their state, which hide the window with them.
    void watchAround()
    {
        if (window == 0)
            return;

        auto* x = juce::X11Symbols::getInstance();
        x->xSelectInput (display, window, StructureNotifyMask | VisibilityChangeMask | PropertyChangeMask);

        for (auto w : around)
            x->xSelectInput (display, w, NoEventMask);
        around.clear();

        for (auto w = window;;)
        {
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (x->xQueryTree (display, w, &root, &parent, &children, &count) == 0)
                break;
            if (children != nullptr)
                x->xFree (children);
            if (parent == 0 || parent == root)
                break;
            around.push_back (parent);
            x->xSelectInput (display, parent, StructureNotifyMask | PropertyChangeMask);
            w = parent;
        }
        x->xFlush (display);
    }

    void readNotices()
    {
        auto* x = juce::X11Symbols::getInstance();
        bool changed = false, moved = false;
        while (x->xPending (display) > 0)
        {
            XEvent event;
            x->xNextEvent (display, &event);
            switch (event.type)
            {
                case VisibilityNotify:
                    if (event.xvisibility.window == window)
                    {
                        covered = event.xvisibility.state == VisibilityFullyObscured;
                        changed = true;
                    }
                    break;
                case MapNotify:
                case UnmapNotify:
                    changed = true;
                    break;
                case ReparentNotify:
                case DestroyNotify:
                    moved = changed = true;
                    break;
                case PropertyNotify:
                    if (event.xproperty.atom == wmState || event.xproperty.atom == netWmState)
                        changed = true;
                    break;
                default:
                    break;
            }
        }

        if (moved)
            watchAround();
        if (changed && window != 0)
            report (look());
    }

    State look()
    {
        State s;
        if (window == 0)
            return s;

        auto* x = juce::X11Symbols::getInstance();
        XWindowAttributes attributes;
        std::memset (&attributes, 0, sizeof (attributes));
        // A window the server cannot tell about is taken as seen.
        if (x->xGetWindowAttributes (display, window, &attributes) == 0)
            return s;

        s.viewable = attributes.map_state == IsViewable;
        s.covered = s.viewable && covered;
        s.minimised = minimised (window)
                   || std::any_of (around.begin(), around.end(), [this] (::Window w) { return minimised (w); });
        return s;
    }

    // The window manager's word: iconic (WM_STATE) or hidden (_NET_WM_STATE).
    bool minimised (::Window w)
    {
        auto* x = juce::X11Symbols::getInstance();
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;

        bool iconic = false;
        if (x->xGetWindowProperty (display, w, wmState, 0, 2, False, wmState, &type, &format, &count, &after, &data)
                == Success
            && data != nullptr)
        {
            if (type == wmState && format == 32 && count > 0)
            {
                long first = 0;
                std::memcpy (&first, data, sizeof (first));
                iconic = first == IconicState;
            }
        }
        if (data != nullptr)
            x->xFree (data);
        if (iconic)
            return true;

        data = nullptr;
        bool hidden = false;
        if (x->xGetWindowProperty (display, w, netWmState, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data)
                == Success
            && data != nullptr)
        {
            if (type == XA_ATOM && format == 32)
            {
                std::vector<long> atoms (count);
                std::memcpy (atoms.data(), data, count * sizeof (long));
                hidden = std::find (atoms.begin(), atoms.end(), (long) netWmStateHidden) != atoms.end();
            }
        }
        if (data != nullptr)
            x->xFree (data);
        return hidden;
    }
};

#else

struct WindowSight::Native
{
    std::function<void (State)> report;
    void watch (juce::pointer_sized_uint) { report ({}); }
};

#endif

WindowSight::WindowSight (juce::Component& watched) : juce::ComponentMovementWatcher (&watched), owner (watched)
{
    componentPeerChanged();
}

WindowSight::~WindowSight() = default;

void WindowSight::componentPeerChanged()
{
    follow (owner.getPeer());
}

void WindowSight::follow (juce::ComponentPeer* peer)
{
    if (peer == nullptr)
    {
        native.reset();
        take ({});
        return;
    }

    if (native == nullptr)
    {
        native = std::make_unique<Native>();
        native->report = [this] (State fresh) { take (fresh); };
    }
    native->watch ((juce::pointer_sized_uint) peer->getNativeHandle());
}

void WindowSight::take (State fresh)
{
    known = fresh;
    const bool nowSeen = fresh.viewable && ! fresh.minimised && ! fresh.covered;
    if (nowSeen == seen)
        return;
    seen = nowSeen;
    if (onChange)
        onChange();
}

} // namespace velunk
