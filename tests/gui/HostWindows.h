#pragma once

// A host's side of an embedded editor, on X connections of its own: the
// windows a host makes for a plug-in's editor, and the error handler a host
// installs for the whole process. In a file of its own, as XConnection.h.

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

namespace velunk::rig::xhost
{

// While it lives, every X error of the process, on any connection, is
// recorded (as "request <major code> error <code> about <resource>") and
// passed on nowhere, as a host's handler sees them; the handler before it is
// put back after.
class RecordedXErrors
{
public:
    RecordedXErrors();
    ~RecordedXErrors();

    std::vector<std::string> errors() const;

    // All but the errors of one connection (an Xlib Display) about one
    // resource.
    std::vector<std::string> errorsBut (const void* connection, unsigned long resource) const;

    JUCE_DECLARE_NON_COPYABLE (RecordedXErrors)
};

// A host's frame window at the screen's top-left corner and, filling it, the
// window an editor is embedded in (pass parent() to Component::addToDesktop),
// both mapped, made on a connection of their own.
class HostWindows
{
public:
    HostWindows (int width, int height);
    ~HostWindows();

    bool isOpen() const noexcept { return display != nullptr; }
    void* parent() const noexcept;

    // The frame iconic or normal, as a window manager marks it.
    void setFrameMinimised (bool minimised);

    // How a window closes under a window manager: the host unmaps its window,
    // the manager hands it back to the screen's root and destroys the frame it
    // had put around it. The host's window lives on until destroyParent().
    void letGo();

    // The host destroys its windows, the embedded one with them.
    void destroyAll();
    void destroyParent();

private:
    void sync();

    void* display = nullptr;
    unsigned long frame = 0, window = 0;

    JUCE_DECLARE_NON_COPYABLE (HostWindows)
};

} // namespace velunk::rig::xhost
