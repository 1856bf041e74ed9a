/*
 * Sets up a host's side of an embedded editor on a private X connection. HostWindows builds a
 * frame window and, inside it, a child window of the same size that an editor embeds into, and
 * lets a test minimise, release or destroy them. RecordedXErrors swaps the process-wide Xlib error
 * handler for one that appends each error to a mutex-guarded static list, so errors from any
 * connection are kept and none is passed on. Every HostWindows change ends in XSync, so any errors
 * it causes reach the handler before the call returns.
 */
#include "gui/HostWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <mutex>

namespace velunk::rig::xhost
{

namespace
{
struct Recorded
{
    const Display* connection;
    unsigned long resource;
    std::string text;
};

std::mutex recordLock;
std::vector<Recorded> recorded;
XErrorHandler previousHandler = nullptr;

int recordXError (Display* connection, XErrorEvent* error)
{
    const std::lock_guard<std::mutex> hold (recordLock);
    // The text keeps the request and error codes; the connection and resource are also stored on
    // their own so errorsBut can filter on them.
    recorded.push_back ({ connection, (unsigned long) error->resourceid,
                          "request " + std::to_string ((int) error->request_code) + " error "
                              + std::to_string ((int) error->error_code) + " about "
                              + std::to_string ((unsigned long) error->resourceid) });
    // Xlib ignores the return value. Returning without calling previousHandler is what keeps an
    // error from going any further.
    return 0;
}

Display* asDisplay (void* d)
{
    return static_cast<Display*> (d);
}
} // namespace

RecordedXErrors::RecordedXErrors()
{
    {
        const std::lock_guard<std::mutex> hold (recordLock);
        // The list is static and shared, so each new recorder starts with an empty list.
        recorded.clear();
    }
    previousHandler = XSetErrorHandler (recordXError);
}

RecordedXErrors::~RecordedXErrors()
{
    XSetErrorHandler (previousHandler);
}

std::vector<std::string> RecordedXErrors::errors() const
{
    return errorsBut (nullptr, 0);
}

std::vector<std::string> RecordedXErrors::errorsBut (const void* connection, unsigned long resource) const
{
    const std::lock_guard<std::mutex> hold (recordLock);
    std::vector<std::string> texts;
    // A null connection keeps every error. Otherwise only errors matching both the connection and
    // the resource are dropped, so the same resource on another connection is still reported.
    for (const auto& error : recorded)
        if (connection == nullptr || error.connection != connection || error.resource != resource)
            texts.push_back (error.text);
    return texts;
}

HostWindows::HostWindows (int width, int height)
{
    auto* d = XOpenDisplay (nullptr);
    // With no display, display stays null, isOpen() is false and the destructor does nothing.
    if (d == nullptr)
        return;
    display = d;

    const auto root = DefaultRootWindow (d);
    frame = XCreateSimpleWindow (d, root, 0, 0, (unsigned) width, (unsigned) height, 0, 0, 0);
    // The child sits at 0,0 with the frame's size, so it fills the frame.
    window = XCreateSimpleWindow (d, frame, 0, 0, (unsigned) width, (unsigned) height, 0, 0, 0);
    XMapWindow (d, window);
    XMapWindow (d, frame);
    sync();
}

HostWindows::~HostWindows()
{
    if (display == nullptr)
        return;
    // Destroying the frame also destroys its child window. After letGo the frame is 0 and the
    // window, now on the root, is destroyed alone.
    if (frame != 0)
        XDestroyWindow (asDisplay (display), frame);
    else if (window != 0)
        XDestroyWindow (asDisplay (display), window);
    XCloseDisplay (asDisplay (display));
}

void* HostWindows::parent() const noexcept
{
    // The X window id is passed as a pointer-sized value, which is the form addToDesktop takes for
    // a native parent.
    return reinterpret_cast<void*> ((juce::pointer_sized_uint) window);
}

void HostWindows::sync()
{
    XSync (asDisplay (display), False);
}

void HostWindows::setFrameMinimised (bool minimised)
{
    auto* d = asDisplay (display);
    const auto atom = XInternAtom (d, "WM_STATE", False);
    // WM_STATE holds two 32-bit items, the state and an icon window, here 0. Format-32 data is
    // passed to Xlib as an array of long.
    const long data[2] = { minimised ? IconicState : NormalState, 0 };
    XChangeProperty (d, frame, atom, atom, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (data), 2);
    sync();
}

void HostWindows::letGo()
{
    auto* d = asDisplay (display);
    XUnmapWindow (d, window);
    // The window is reparented to the root before the frame is destroyed, so it survives the
    // frame.
    XReparentWindow (d, window, DefaultRootWindow (d), 0, 0);
    XDestroyWindow (d, frame);
    frame = 0;
    sync();
}

void HostWindows::destroyAll()
{
    // Destroys the frame, which takes the window with it, or only the window if letGo already
    // removed the frame.
    XDestroyWindow (asDisplay (display), frame != 0 ? frame : window);
    frame = window = 0;
    sync();
}

void HostWindows::destroyParent()
{
    XDestroyWindow (asDisplay (display), window);
    window = 0;
    sync();
}

} // namespace velunk::rig::xhost
