// The X headers come with the framework's window system only on request, and
// must come before any other header brings the framework in.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/WaitingXEvents.h"

#if JUCE_LINUX || JUCE_BSD
// The loop's entry that runs the callback registered for a descriptor, as a
// host's run loop does for a plug-in; declared only in this internal header.
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

namespace velunk
{

WaitingXEvents::WaitingXEvents()
{
    startTimerHz (checksPerSecond);
}

WaitingXEvents::WaitingXEvents (juce::Component& w)
    : window (&w),
      frames (std::make_unique<juce::VBlankAttachment> (window, [this] { look(); }))
{
}

WaitingXEvents::~WaitingXEvents()
{
    frames.reset();
    stopTimer();
    cancelPendingUpdate();
}

void WaitingXEvents::setLooking (bool shouldLook)
{
    if (looking == shouldLook)
        return;
    looking = shouldLook;
    if (! looking)
    {
        frames.reset();
        stopTimer();
        return;
    }

    if (window != nullptr)
        frames = std::make_unique<juce::VBlankAttachment> (window, [this] { look(); });
    else
        startTimerHz (checksPerSecond);
    look();
}

void WaitingXEvents::timerCallback()
{
    look();
}

void WaitingXEvents::look()
{
    if (waitingCount() > 0)
        triggerAsyncUpdate();
}

void WaitingXEvents::handleAsyncUpdate()
{
    dispatchWaiting();
}

#if JUCE_LINUX || JUCE_BSD

namespace
{
// The connection's descriptor and how many events Xlib holds read but
// undispatched; -1 and 0 without a connection. QueuedAlready neither reads
// the socket nor flushes, so a look costs no trip to the server.
std::pair<int, int> lookIntoQueue()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return { -1, 0 };

    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    return { x->xConnectionNumber (display), x->xEventsQueued (display, QueuedAlready) };
}
} // namespace

int WaitingXEvents::waitingCount()
{
    return lookIntoQueue().second;
}

bool WaitingXEvents::dispatchWaiting()
{
    const auto [descriptor, waiting] = lookIntoQueue();
    if (waiting <= 0)
        return false;

    // The handler reads and dispatches until Xlib holds nothing more.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (descriptor);
    return true;
}

#else

int WaitingXEvents::waitingCount()
{
    return 0;
}
bool WaitingXEvents::dispatchWaiting()
{
    return false;
}

#endif

} // namespace velunk
