#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The framework reads its X connection only when poll() finds bytes on the
// connection's socket. Some of its own calls read the socket dry on the way:
// after every paint it picks its shared-memory completion events out of the
// stream with XCheckTypedWindowEvent, which first pulls in everything the
// server has sent. A key or a button release that arrived meanwhile then sits
// in Xlib's queue with nothing left on the socket to wake the loop, and is
// answered only when the server next sends anything (a pointer move).
//
// While one of these lives, it looks into Xlib's queue and, when something
// waits there, hands it to the framework's own handler of the connection, the
// one poll() would have run. Made for a window, it looks once every frame of
// that window, inside the framework's own frame callback, so it wakes the
// process no more than the frames do; made alone, on a timer of its own. The
// handing over is a message of its own rather than part of the callback, so
// that a menu the event opens in a modal loop does not hold up every other
// timer. The editor owns one, and stops it while nothing can send its window
// input; on other systems it does nothing.
namespace velunk
{

class WaitingXEvents : private juce::Timer, private juce::AsyncUpdater
{
public:
    // How often the queue is looked at without a window: the longest an
    // event may wait.
    static constexpr int checksPerSecond = 60;

    WaitingXEvents();
    explicit WaitingXEvents (juce::Component& window);
    ~WaitingXEvents() override;

    // Runs the framework's handler of the X connection when Xlib holds events
    // it has read but nobody dispatched. True when some were waiting.
    static bool dispatchWaiting();

    // Events Xlib has read from the server and holds undispatched (0 without
    // an X connection).
    static int waitingCount();

    // Stops the looking, or starts it again with a look at once: for a
    // window nothing can reach, so that its frames run none of this.
    void setLooking (bool shouldLook);
    bool isLooking() const noexcept { return looking; }

private:
    void timerCallback() override;
    void handleAsyncUpdate() override;
    void look();

    juce::Component* const window = nullptr;
    std::unique_ptr<juce::VBlankAttachment> frames;
    bool looking = true;

    JUCE_DECLARE_NON_COPYABLE (WaitingXEvents)
};

} // namespace velunk
