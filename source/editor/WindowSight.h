#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace velunk
{

// Whether the window a component is shown in can be seen at all: mapped
// together with every window around it, not minimised by the window manager
// (iconic or hidden) and, where the window system tells, not wholly covered
// by other windows. It listens to the window system's notices about the
// window on a connection of its own, so it costs nothing while nothing
// changes and needs no polling.
//
// A component without a window of its own counts as seen: whoever holds it
// (a picture, a host's own drawing) paints it. So does every window where the
// window system tells nothing (other systems than X11, or a failed question):
// painting is the safe side. A window the window system says was destroyed
// (a host's window it sat in went first) is unseen: nothing may be drawn there.
//
// The windows around belong to others and may go at any moment; nothing asked
// about them ever raises an error into the process's X error handler, which
// in a plug-in is the host's.
class WindowSight : private juce::ComponentMovementWatcher
{
public:
    explicit WindowSight (juce::Component& watched);
    ~WindowSight() override;

    bool isSeen() const noexcept { return seen; }

    // Called on the message thread after isSeen() changed.
    std::function<void()> onChange;

    // What was last learnt, for tests: the window is viewable, minimised,
    // fully covered.
    struct State
    {
        bool viewable = true;
        bool minimised = false;
        bool covered = false;
    };
    State state() const noexcept { return known; }

private:
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;
    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override;
    void componentVisibilityChanged() override {}

    void follow (juce::ComponentPeer* peer);
    void take (State fresh);

    struct Native;
    std::unique_ptr<Native> native;
    juce::Component& owner;
    State known;
    bool seen = true;

    JUCE_DECLARE_NON_COPYABLE (WindowSight)
};

} // namespace velunk
