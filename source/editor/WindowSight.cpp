// The X headers come with the framework's window system only on request, and
// must come before any other header brings the framework in.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/WindowSight.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#if JUCE_LINUX || JUCE_BSD
#include <xcb/xcb.h>
#endif

namespace velunk
{

#if JUCE_LINUX || JUCE_BSD

// A connection of its own to the X server, on which the window and the windows
// around it (up to the screen) report their mapping, their visibility and the
// window manager's state. Another client may ask for these notices about any
// window; the framework's own connection and its event mask stay untouched,
// and nothing read here ever reaches the framework's queue.
//
// The windows around belong to others (a host's frames, a window manager's),
// who may destroy them at any moment, so any question about one can meet a
// window that has just gone. The connection is XCB's: it hands each error back
// to whoever asked, or into its own queue of notices, and never to Xlib's
// error handler, which is the whole process's and in a plug-in the host's (a
// GTK host ends the process on any error).
struct WindowSight::Native
{
    xcb_connection_t* connection = nullptr;
    int descriptor = -1;
    xcb_window_t window = 0;
    bool windowGone = false;          // the server said the window was destroyed
    std::vector<xcb_window_t> around; // the window's ancestors below the screen's root
    bool covered = false;
    xcb_atom_t wmState = 0, netWmState = 0, netWmStateHidden = 0;
    std::function<void (State)> report;
    // Cleared when this is deleted, for a report that deletes it and for the
    // loop's callback, which may be called after.
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    static constexpr uint32_t windowNotices = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_VISIBILITY_CHANGE
                                            | XCB_EVENT_MASK_PROPERTY_CHANGE;
    static constexpr uint32_t aroundNotices = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;

    struct Free
    {
        void operator() (void* p) const noexcept { std::free (p); }
    };
    template <typename Reply>
    using Answer = std::unique_ptr<Reply, Free>;

    // A reply, or null when the request failed (the window it named has gone,
    // say), whose error is dropped here.
    template <typename Reply>
    static Answer<Reply> answer (Reply* reply, xcb_generic_error_t* error)
    {
        std::free (error);
        return Answer<Reply> (reply);
    }

    Native()
    {
        const char* name = std::getenv ("DISPLAY");
        auto* c = xcb_connect (name != nullptr && *name != 0 ? name : ":0.0", nullptr);
        if (xcb_connection_has_error (c) != 0)
        {
            xcb_disconnect (c);
            return;
        }
        connection = c;
        descriptor = xcb_get_file_descriptor (c);

        const char* names[] = { "WM_STATE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" };
        xcb_intern_atom_cookie_t cookies[3];
        for (int i = 0; i < 3; ++i)
            cookies[i] = xcb_intern_atom (c, 0, (uint16_t) std::strlen (names[i]), names[i]);
        xcb_atom_t* atoms[] = { &wmState, &netWmState, &netWmStateHidden };
        for (int i = 0; i < 3; ++i)
        {
            xcb_generic_error_t* error = nullptr;
            auto a = answer (xcb_intern_atom_reply (c, cookies[i], &error), error);
            *atoms[i] = a != nullptr ? a->atom : 0;
        }

        // The loop calls, in one pass, every callback whose descriptor was
        // ready when it looked, even one an earlier callback of that pass has
        // unregistered: a posted message that deletes the editor may run just
        // before this one. The callback holds the flag, not only this.
        juce::LinuxEventLoop::registerFdCallback (descriptor,
                                                  [this, life = alive] (int)
                                                  {
                                                      if (*life)
                                                          readNotices();
                                                  });
    }

    ~Native()
    {
        *alive = false;
        if (connection == nullptr)
            return;
        juce::LinuxEventLoop::unregisterFdCallback (descriptor);
        // Closing the connection ends every notice it asked for.
        xcb_disconnect (connection);
    }

    // Follows another window (0 for none) and reports what it finds.
    void watch (juce::pointer_sized_uint handle)
    {
        const auto newWindow = (xcb_window_t) handle;
        if (connection == nullptr)
            return;

        // The framework creates its window on its own connection; make sure
        // the server has it before this one names it. (A round trip whose
        // request cannot fail.)
        if (newWindow != 0)
            if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating())
                if (auto* own = windowSystem->getDisplay())
                {
                    juce::XWindowSystemUtilities::ScopedXLock lock;
                    juce::X11Symbols::getInstance()->xSync (own, False);
                }

        stopWatching();
        window = newWindow;
        windowGone = false;
        covered = false;
        watchAround();
        const auto life = alive;
        report (look());
        // Notices the answers brought in wait in the connection's queue, with
        // nothing on its socket to wake the loop.
        if (*life)
            readNotices();
    }

    // Asks for notices about a window, or for none. An error (the window has
    // gone meanwhile) comes back among the notices.
    void select (xcb_window_t w, uint32_t notices)
    {
        xcb_change_window_attributes (connection, w, XCB_CW_EVENT_MASK, &notices);
    }

    void stopWatching()
    {
        if (window != 0 && ! windowGone)
            select (window, XCB_EVENT_MASK_NO_EVENT);
        for (auto w : around)
            select (w, XCB_EVENT_MASK_NO_EVENT);
        around.clear();
        window = 0;
        xcb_flush (connection);
    }

    // The window itself tells its mapping, its visibility and its state;
    // the windows around it (a window manager's frame, a host's windows)
    // their mapping and their state, which hide the window with them.
    void watchAround()
    {
        if (window == 0 || windowGone)
            return;

        select (window, windowNotices);

        std::vector<xcb_window_t> chain;
        for (auto w = window;;)
        {
            xcb_generic_error_t* error = nullptr;
            auto tree = answer (xcb_query_tree_reply (connection, xcb_query_tree (connection, w), &error), error);
            // A window gone meanwhile ends the walk; its notice follows.
            if (tree == nullptr)
                break;
            const auto parent = tree->parent;
            if (parent == 0 || parent == tree->root)
                break;
            chain.push_back (parent);
            w = parent;
        }

        for (auto w : around)
            if (std::find (chain.begin(), chain.end(), w) == chain.end())
                select (w, XCB_EVENT_MASK_NO_EVENT);
        for (auto w : chain)
            select (w, aroundNotices);
        around = std::move (chain);
        xcb_flush (connection);
    }

    // The server says the window is no more (destroyed, or named in an
    // error): it is asked nothing again.
    void forget (xcb_window_t w, bool& changed, bool& moved)
    {
        if (w == 0)
            return;
        if (w == window && ! windowGone)
        {
            windowGone = true;
            for (auto a : around)
                select (a, XCB_EVENT_MASK_NO_EVENT);
            around.clear();
            changed = true;
            return;
        }
        const auto found = std::find (around.begin(), around.end(), w);
        if (found != around.end())
        {
            around.erase (found);
            moved = changed = true;
        }
    }

    void readNotices()
    {
        if (connection == nullptr)
            return;

        const auto life = alive;
        for (;;)
        {
            bool changed = false, moved = false;
            while (auto* event = xcb_poll_for_event (connection))
            {
                take (*event, changed, moved);
                std::free (event);
            }

            if (xcb_connection_has_error (connection) != 0)
            {
                loseConnection();
                return;
            }
            if (! changed || window == 0)
                return;

            if (moved)
                watchAround();
            report (look());
            // The answers may have brought in more notices meanwhile.
            if (! *life)
                return;
        }
    }

    void take (const xcb_generic_event_t& event, bool& changed, bool& moved)
    {
        switch (event.response_type & 0x7f)
        {
            case 0:
            {
                const auto& error = reinterpret_cast<const xcb_generic_error_t&> (event);
                if (error.error_code == XCB_WINDOW)
                    forget (error.resource_id, changed, moved);
                break;
            }
            case XCB_VISIBILITY_NOTIFY:
            {
                const auto& notice = reinterpret_cast<const xcb_visibility_notify_event_t&> (event);
                if (notice.window == window)
                {
                    covered = notice.state == XCB_VISIBILITY_FULLY_OBSCURED;
                    changed = true;
                }
                break;
            }
            case XCB_MAP_NOTIFY:
            case XCB_UNMAP_NOTIFY:
                changed = true;
                break;
            case XCB_REPARENT_NOTIFY:
                moved = changed = true;
                break;
            case XCB_DESTROY_NOTIFY:
                forget (reinterpret_cast<const xcb_destroy_notify_event_t&> (event).window, changed, moved);
                break;
            case XCB_PROPERTY_NOTIFY:
            {
                const auto atom = reinterpret_cast<const xcb_property_notify_event_t&> (event).atom;
                if (atom == wmState || atom == netWmState)
                    changed = true;
                break;
            }
            default:
                break;
        }
    }

    // The server went away: nothing more can be asked, and the window counts
    // as seen.
    void loseConnection()
    {
        juce::LinuxEventLoop::unregisterFdCallback (descriptor);
        xcb_disconnect (connection);
        connection = nullptr;
        window = 0;
        around.clear();
        report ({});
    }

    State look()
    {
        State s;
        if (windowGone)
        {
            // Nobody sees a destroyed window, and nothing may be drawn into it.
            s.viewable = false;
            return s;
        }
        if (window == 0)
            return s;

        // Every question at once, then the answers: one trip to the server.
        auto attributesAsked = xcb_get_window_attributes (connection, window);
        std::vector<xcb_window_t> asked { window };
        asked.insert (asked.end(), around.begin(), around.end());
        std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> statesAsked;
        for (auto w : asked)
            statesAsked.emplace_back (xcb_get_property (connection, 0, w, wmState, wmState, 0, 2),
                                      xcb_get_property (connection, 0, w, netWmState, XCB_ATOM_ATOM, 0, 64));

        xcb_generic_error_t* error = nullptr;
        auto attributes = answer (xcb_get_window_attributes_reply (connection, attributesAsked, &error), error);
        for (const auto& [iconicAsked, hiddenAsked] : statesAsked)
        {
            error = nullptr;
            const auto iconic = answer (xcb_get_property_reply (connection, iconicAsked, &error), error);
            error = nullptr;
            const auto hidden = answer (xcb_get_property_reply (connection, hiddenAsked, &error), error);
            s.minimised = s.minimised || isIconic (iconic.get()) || isHidden (hidden.get());
        }

        // A window the server cannot tell about is taken as seen.
        if (attributes == nullptr)
            return {};

        s.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        s.covered = s.viewable && covered;
        return s;
    }

    // The window manager's word: iconic (WM_STATE) or hidden (_NET_WM_STATE).
    bool isIconic (const xcb_get_property_reply_t* reply) const
    {
        if (reply == nullptr || reply->type != wmState || reply->format != 32 || reply->value_len == 0)
            return false;
        uint32_t first = 0;
        std::memcpy (&first, xcb_get_property_value (reply), sizeof (first));
        return first == IconicState;
    }

    bool isHidden (const xcb_get_property_reply_t* reply) const
    {
        if (reply == nullptr || reply->type != XCB_ATOM_ATOM || reply->format != 32)
            return false;
        std::vector<uint32_t> atoms (reply->value_len);
        std::memcpy (atoms.data(), xcb_get_property_value (reply), atoms.size() * sizeof (uint32_t));
        return std::find (atoms.begin(), atoms.end(), netWmStateHidden) != atoms.end();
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
