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
// painting is the safe side.
class WindowSight : private juce::ComponentMovementWatcher
{
public:
    explicit WindowSight (juce::Component& watched);
    ~WindowSight() override;

    bool isSeen() const noexcept { return seen; }

    // Called on the message thread after isSeen() changed.
    std::function<void()> onChange;

    // Asks the window system again at once, rather than waiting for its next
    // notice (the notices still come): for a caller that changed the window.
    void recheck();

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

// Stands as a component's cached image and passes every repaint of it and
// its children on to the window while open; while shut, it keeps back what
// was asked (the children's own pictures still learn what they must redraw)
// and asks for it all when opened again. Painting is the component's own.
class RepaintGate : public juce::CachedComponentImage
{
public:
    explicit RepaintGate (juce::Component& c) : component (c) {}

    void paint (juce::Graphics& g) override { component.paintEntireComponent (g, false); }
    bool invalidateAll() override { return pass (component.getLocalBounds()); }
    bool invalidate (const juce::Rectangle<int>& area) override { return pass (area); }
    void releaseResources() override {}

    void setOpen (bool shouldBeOpen);
    bool isOpen() const noexcept { return open; }

    // What was kept back since the gate shut, in the component's coordinates.
    juce::Rectangle<int> held() const noexcept { return kept; }

private:
    bool pass (juce::Rectangle<int> area)
    {
        if (open)
            return true;
        kept = kept.isEmpty() ? area : kept.getUnion (area);
        return false;
    }

    juce::Component& component;
    juce::Rectangle<int> kept;
    bool open = true;
};

} // namespace velunk
